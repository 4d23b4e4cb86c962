// The page side of the web-view layer, injected into every page before the page's own
// scripts. It is the one bridge between the page and the native side:
//   window.__wv.invoke(cmd, args)   -> Promise of the answer; rejects with the error text
//   window.__wv.invokeText(cmd, args) -> Promise of the answer's JSON text, not parsed
//   window.__wv.listen(event, fn)   -> Promise of a function that stops listening
//   window.__wv.label               -> the label of this page's window
// The native side answers every call with one JSON text, {"ok": <answer>} or
// {"err": "<text>"}, that is parsed here: handing the page a string and parsing it is far
// faster than building a structured value on the native side for large answers.
// Events arrive through __emit(event, payloadText) with the payload as JSON text.
(() => {
  if (window.__wv) return;
  const channel = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.wvInvoke;
  const handlers = new Map(); // handler id -> { event, fn }
  let nextHandlerId = 1;

  const decodeReply = (text) => {
    let reply;
    try {
      reply = JSON.parse(text);
    } catch (e) {
      throw `malformed answer from the native side: ${e}`;
    }
    if (reply === null || typeof reply !== 'object') throw 'malformed answer from the native side';
    if (Object.prototype.hasOwnProperty.call(reply, 'err')) throw reply.err;
    return reply.ok === undefined ? null : reply.ok;
  };

  // The answer of an envelope that the native side wrote as {"ok":<answer>}, cut out of the
  // text without parsing it; anything else (an error, a malformed text) is decoded as usual.
  const OK_PREFIX = '{"ok":';
  const answerText = (text) => {
    if (typeof text === 'string' && text.startsWith(OK_PREFIX) && text.endsWith('}')) {
      return text.slice(OK_PREFIX.length, -1);
    }
    return JSON.stringify(decodeReply(text));
  };

  const call = (cmd, args, decode) => {
    if (!channel) return Promise.reject('the native channel is not available');
    let request;
    try {
      request = JSON.stringify({ cmd: String(cmd), args: args === undefined ? {} : args });
    } catch (e) {
      return Promise.reject(`arguments of ${cmd} cannot be sent: ${e}`);
    }
    return Promise.resolve(channel.postMessage(request)).then(decode, (e) => {
      throw e && e.message ? e.message : String(e);
    });
  };
  const invoke = (cmd, args) => call(cmd, args, decodeReply);
  // For answers too large to parse at once: the page parses what it needs of the text.
  const invokeText = (cmd, args) => call(cmd, args, answerText);

  const listen = async (event, fn) => {
    const id = nextHandlerId++;
    handlers.set(id, { event: String(event), fn });
    try {
      await invoke('plugin:event|listen', { event: String(event), handler: id });
    } catch (e) {
      handlers.delete(id);
      throw e;
    }
    let listening = true;
    return async () => {
      if (!listening) return;
      listening = false;
      handlers.delete(id);
      await invoke('plugin:event|unlisten', { event: String(event), eventId: id });
    };
  };

  const emit = (event, payloadText) => {
    let payload = null;
    try {
      payload = payloadText === undefined || payloadText === null ? null : JSON.parse(payloadText);
    } catch (e) {
      console.error(`event ${event}: malformed payload`, e);
      return;
    }
    for (const [id, entry] of [...handlers]) {
      if (entry.event !== event) continue;
      try {
        entry.fn({ event, id, payload });
      } catch (e) {
        console.error(`event ${event}: a listener failed`, e);
      }
    }
  };

  Object.defineProperty(window, '__wv', {
    value: Object.freeze({ invoke, invokeText, listen, __emit: emit, label: window.__wvLabel || '' }),
    writable: false,
    configurable: false,
  });
})();
