// What the console window tells the main window: that a statement runs or has ended, and which
// tables a statement wrote. The two windows share no state and the console may call none of the
// framework's event commands, but both pages come from the program's own origin, so a channel
// of that origin reaches from one to the other.
const CHANNEL = 'gridlark-console';

function open() {
  try {
    return typeof BroadcastChannel === 'undefined' ? null : new BroadcastChannel(CHANNEL);
  } catch {
    return null;
  }
}

let sender = null;

// message: { type: 'running', running } or { type: 'changed', tables: [names] }.
export function tellMainWindow(message) {
  sender = sender ?? open();
  try {
    sender?.postMessage(message);
  } catch (error) {
    console.error('コンソール通知エラー:', error);
  }
}

// handler(message) for every message from the console; answers a function that stops.
export function listenToConsole(handler) {
  const channel = open();
  if (!channel) return () => {};
  channel.onmessage = (event) => handler(event.data ?? {});
  return () => channel.close();
}
