import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { deferred, mount, settle } from './shellDom.js';

vi.mock('../src/client/index.js', () => ({ listen: vi.fn() }));

const client = await import('../src/client/index.js');
const { useEvent, useSubscription } = await import('../src/hooks/useEvent.js');

function Listener({ name, onEvent, readyRefs }) {
  readyRefs.push(useEvent(name, onEvent));
  return null;
}

let view;
let handlers;
beforeEach(() => {
  vi.clearAllMocks();
  vi.spyOn(console, 'error').mockImplementation(() => {});
  handlers = [];
});
afterEach(async () => {
  await view?.unmount();
  view = undefined;
});

describe('useEvent', () => {
  it('calls the latest handler and stops listening when the component goes', async () => {
    const stop = vi.fn();
    client.listen.mockImplementation(async (name, handler) => {
      handlers.push(handler);
      return stop;
    });
    const first = vi.fn();
    const second = vi.fn();
    const refs = [];
    view = await mount(<Listener name="emit-open" onEvent={first} readyRefs={refs} />);
    await view.rerender(<Listener name="emit-open" onEvent={second} readyRefs={refs} />);
    await settle();
    // A new handler on a render renews nothing.
    expect(client.listen).toHaveBeenCalledTimes(1);
    expect(client.listen.mock.calls[0][0]).toBe('emit-open');
    handlers[0]({ payload: 'Tabc' });
    expect(first).not.toHaveBeenCalled();
    expect(second).toHaveBeenCalledWith({ payload: 'Tabc' });
    await view.unmount();
    view = undefined;
    expect(stop).toHaveBeenCalledTimes(1);
  });

  it('stops a listener whose stop function arrives after the component went', async () => {
    const stop = vi.fn();
    const answer = deferred();
    client.listen.mockReturnValue(answer.promise);
    const refs = [];
    view = await mount(<Listener name="emit-first" onEvent={() => {}} readyRefs={refs} />);
    await view.unmount();
    view = undefined;
    expect(stop).not.toHaveBeenCalled();
    answer.resolve(stop);
    await settle();
    expect(stop).toHaveBeenCalledTimes(1);
  });

  it('settles its ready promise once listening, and also when listening fails', async () => {
    const refused = deferred();
    client.listen.mockReturnValue(refused.promise);
    const refs = [];
    view = await mount(<Listener name="emit-error" onEvent={() => {}} readyRefs={refs} />);
    let ready = false;
    refs.at(-1).current.then(() => {
      ready = true;
    });
    await settle();
    expect(ready).toBe(false);
    refused.reject('the native channel is not available');
    await settle();
    expect(ready).toBe(true);
    expect(console.error).toHaveBeenCalledWith('emit-error 受信登録エラー:', 'the native channel is not available');
  });
});

describe('useSubscription', () => {
  function Subscriber({ subscribe, onEvent }) {
    useSubscription(subscribe, onEvent);
    return null;
  }

  it('listens through the function it is given and logs a refusal with the general text', async () => {
    const subscribe = vi.fn().mockRejectedValue('refused');
    view = await mount(<Subscriber subscribe={subscribe} onEvent={() => {}} />);
    await settle();
    expect(subscribe).toHaveBeenCalledTimes(1);
    expect(console.error).toHaveBeenCalledWith('イベント登録エラー:', 'refused');
  });
});
