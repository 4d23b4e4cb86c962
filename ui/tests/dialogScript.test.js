// The dialog plug-in's page script: window.alert and window.confirm go to the native dialog
// commands instead of the web view's own boxes.
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';

const sent = [];
let answer = () => ({ ok: null });

beforeAll(() => {
  window.webkit = {
    messageHandlers: {
      wvInvoke: {
        postMessage: (text) => {
          const request = JSON.parse(text);
          sent.push(request);
          return Promise.resolve(JSON.stringify(answer(request)));
        },
      },
    },
  };
  for (const name of ['ipc.js', 'dialog.js']) {
    window.eval(readFileSync(resolve(__dirname, '../../webview/page', name), 'utf8'));
  }
});

beforeEach(() => {
  sent.length = 0;
  answer = () => ({ ok: null });
});

describe('dialog page script', () => {
  it('sends alert texts to plugin:dialog|message as strings', async () => {
    window.alert(42);
    window.alert({ toString: () => 'an object' });
    await Promise.resolve();
    expect(sent).toEqual([
      { cmd: 'plugin:dialog|message', args: { message: '42' } },
      { cmd: 'plugin:dialog|message', args: { message: 'an object' } },
    ]);
  });

  it('writes a refused alert to the console instead of throwing', async () => {
    answer = () => ({ err: 'Command plugin:dialog|message not allowed for window "main"' });
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    expect(() => window.alert('x')).not.toThrow();
    await new Promise((r) => setTimeout(r, 0));
    expect(errors).toHaveBeenCalledWith('alert:', 'Command plugin:dialog|message not allowed for window "main"');
    errors.mockRestore();
  });

  it('makes confirm asynchronous, resolving to the native answer', async () => {
    answer = () => ({ ok: true });
    const result = window.confirm('sure?');
    expect(result).toBeInstanceOf(Promise);
    await expect(result).resolves.toBe(true);
    expect(sent).toEqual([{ cmd: 'plugin:dialog|confirm', args: { message: 'sure?' } }]);
    answer = () => ({ err: 'refused' });
    await expect(window.confirm('again?')).rejects.toBe('refused');
  });
});
