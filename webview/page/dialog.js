// The dialog plug-in's page script: window.alert and window.confirm go to the native side
// ("plugin:dialog|message", "plugin:dialog|confirm") instead of the web view's own boxes.
// confirm becomes asynchronous: it answers a Promise of the native answer.
(() => {
  if (!window.__wv) return;
  window.alert = (message) => {
    window.__wv.invoke('plugin:dialog|message', { message: String(message) }).catch((e) => {
      console.error('alert:', e);
    });
  };
  window.confirm = async (message) => window.__wv.invoke('plugin:dialog|confirm', { message: String(message) });
})();
