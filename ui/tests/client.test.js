// The client module over the layer's page runtime (webview/page/ipc.js), with the native
// message channel replaced by a fake that records requests and answers like the native side.
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import * as client from '../src/client/index.js';

const sent = [];
let answer = () => ({ ok: null });

beforeAll(() => {
  window.__wvLabel = 'main';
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
  const script = readFileSync(resolve(__dirname, '../../webview/page/ipc.js'), 'utf8');
  window.eval(script);
});

beforeEach(() => {
  sent.length = 0;
  answer = () => ({ ok: null });
});

describe('invokeText', () => {
  it.each([
    [
      'rows',
      {
        ok: [
          ['1', 'a'],
          ['2', '"b"'],
        ],
      },
    ],
    ['an object', { ok: { rows: [], changedTables: ['T1'] } }],
    ['nothing', { ok: null }],
  ])('resolves with the text of the answer, which parses to the answer: %s', async (_name, reply) => {
    answer = () => reply;
    const text = await client.invokeText('invoke_query_console', { query: 'SELECT 1' });
    expect(typeof text).toBe('string');
    expect(JSON.parse(text)).toEqual(reply.ok);
    expect(sent).toEqual([{ cmd: 'invoke_query_console', args: { query: 'SELECT 1' } }]);
  });

  it('rejects with the error text of the native side, and on a malformed answer', async () => {
    answer = () => ({ err: 'no such table: nope' });
    await expect(client.invokeText('invoke_query_console')).rejects.toBe('no such table: nope');
    const post = window.webkit.messageHandlers.wvInvoke.postMessage;
    window.webkit.messageHandlers.wvInvoke.postMessage = vi.fn(() => Promise.resolve('{oops'));
    await expect(client.invokeText('x')).rejects.toMatch(/malformed answer/);
    window.webkit.messageHandlers.wvInvoke.postMessage = post;
  });
});

describe('invoke', () => {
  it('sends the name and the arguments and resolves with the parsed answer', async () => {
    answer = () => ({ ok: { total: 3, ids: [1, 2, 3] } });
    await expect(client.invoke('invoke_info', { table: 'Tabc' })).resolves.toEqual({ total: 3, ids: [1, 2, 3] });
    expect(sent).toEqual([{ cmd: 'invoke_info', args: { table: 'Tabc' } }]);
  });

  it('sends an empty object when no arguments are given', async () => {
    await client.invoke('invoke_init');
    expect(sent[0]).toEqual({ cmd: 'invoke_init', args: {} });
  });

  it('rejects with the error text of the native side', async () => {
    answer = (r) => ({ err: `Command ${r.cmd} not found` });
    await expect(client.invoke('nope')).rejects.toBe('Command nope not found');
  });

  it('rejects when the answer is not JSON or not an envelope', async () => {
    window.webkit.messageHandlers.wvInvoke.postMessage = vi.fn(() => Promise.resolve('{oops'));
    await expect(client.invoke('x')).rejects.toMatch(/malformed answer/);
    window.webkit.messageHandlers.wvInvoke.postMessage = vi.fn(() => Promise.resolve('42'));
    await expect(client.invoke('x')).rejects.toMatch(/malformed answer/);
    window.webkit.messageHandlers.wvInvoke.postMessage = (text) => {
      const request = JSON.parse(text);
      sent.push(request);
      return Promise.resolve(JSON.stringify(answer(request)));
    };
  });

  it('rejects arguments that cannot be written as JSON without sending', async () => {
    const cyclic = {};
    cyclic.self = cyclic;
    await expect(client.invoke('x', cyclic)).rejects.toMatch(/cannot be sent/);
    expect(sent).toEqual([]);
  });
});

describe('framework commands', () => {
  const cases = [
    [() => client.getVersion(), 'plugin:app|version', {}],
    [() => client.setTitle('Gridlark v0.7.0'), 'plugin:window|set_title', { title: 'Gridlark v0.7.0' }],
    [() => client.getAllWindows(), 'plugin:window|get_all_windows', {}],
    [() => client.focusWindow('editor-sql'), 'plugin:window|set_focus', { label: 'editor-sql' }],
    [
      () => client.createWindow('editor-sql', { url: '/editor/sql', title: 'SQL', width: 800, height: 480 }),
      'plugin:webview|create_webview_window',
      { label: 'editor-sql', url: '/editor/sql', title: 'SQL', width: 800, height: 480 },
    ],
    [() => client.documentDir(), 'plugin:path|resolve_directory', { directory: 'Document' }],
    [
      () => client.openDialog({ multiple: true, filters: [{ name: 'CSV', extensions: ['csv'] }] }),
      'plugin:dialog|open',
      { multiple: true, filters: [{ name: 'CSV', extensions: ['csv'] }] },
    ],
    [() => client.saveDialog({ defaultPath: '/tmp/a.csv' }), 'plugin:dialog|save', { defaultPath: '/tmp/a.csv' }],
    [() => client.readClipboardText(), 'plugin:clipboard-manager|read_text', {}],
  ];
  it.each(cases)('%#: calls %s with its arguments', async (call, cmd, args) => {
    await call();
    expect(sent).toEqual([{ cmd, args }]);
  });

  it('fills in the defaults of a new window', async () => {
    await client.createWindow('w2');
    expect(sent[0].args).toEqual({ label: 'w2', url: '/', title: '', width: 800, height: 600 });
  });

  it('knows the label of its window', () => {
    expect(client.currentWindowLabel()).toBe('main');
  });
});

describe('events', () => {
  it('registers with the native side and delivers parsed payloads of that event only', async () => {
    const got = [];
    const stop = await client.listen('emit-open', (e) => got.push(e));
    expect(sent[0].cmd).toBe('plugin:event|listen');
    expect(sent[0].args.event).toBe('emit-open');
    const id = sent[0].args.handler;
    window.__wv.__emit('emit-open', '"Tabcdefgh"');
    window.__wv.__emit('emit-first', 'null');
    expect(got).toEqual([{ event: 'emit-open', id, payload: 'Tabcdefgh' }]);

    await stop();
    expect(sent[1]).toEqual({ cmd: 'plugin:event|unlisten', args: { event: 'emit-open', eventId: id } });
    window.__wv.__emit('emit-open', '"Tother"');
    expect(got).toHaveLength(1);
    await stop();
    expect(sent).toHaveLength(2);
  });

  it('keeps delivering to the other listeners when one throws', async () => {
    const got = [];
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    const stopA = await client.listen('emit-finish', () => {
      throw new Error('boom');
    });
    const stopB = await client.listen('emit-finish', (e) => got.push(e.payload));
    window.__wv.__emit('emit-finish', 'null');
    expect(got).toEqual([null]);
    expect(errors).toHaveBeenCalled();
    errors.mockRestore();
    await stopA();
    await stopB();
  });

  it('forgets the handler when the native side refuses to listen', async () => {
    answer = () => ({ err: 'not allowed' });
    const fn = vi.fn();
    await expect(client.listen('emit-open', fn)).rejects.toBe('not allowed');
    window.__wv.__emit('emit-open', '"T1"');
    expect(fn).not.toHaveBeenCalled();
  });

  it('hands dropped files to onFileDrop as the payload', async () => {
    const drops = [];
    const stop = await client.onFileDrop((p) => drops.push(p));
    expect(sent[0].args.event).toBe(client.FILE_DROP_EVENT);
    window.__wv.__emit(client.FILE_DROP_EVENT, JSON.stringify({ paths: ['/a.csv', '/b c.csv'] }));
    expect(drops).toEqual([{ paths: ['/a.csv', '/b c.csv'] }]);
    await stop();
  });

  it('drops an event with a malformed payload instead of calling handlers', async () => {
    const fn = vi.fn();
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    const stop = await client.listen('emit-open', fn);
    window.__wv.__emit('emit-open', '{bad');
    expect(fn).not.toHaveBeenCalled();
    errors.mockRestore();
    await stop();
  });
});
