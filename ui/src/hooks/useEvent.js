// Listening for as long as a component is mounted. The client answers a listener's stop
// function later than the listener is asked for, so a component may be gone before it
// arrives: the stop is then called at once, and no handler outlives its component. The
// latest handler is called for each event, so a handler made anew on every render neither
// renews the listener nor misses an event.
import { useCallback, useEffect, useRef } from 'react';
import { listen } from '../client/index.js';

// `subscribe(callback)` answers a promise of the stop function, as the client's listeners do;
// it must keep its identity from render to render (a client function, or one memoised). The
// answer is a ref to a promise that settles once the listener is in place or its failure is
// logged, for a caller that must not start what the listener has to hear before then.
export function useSubscription(subscribe, handler, failureText = 'イベント登録エラー:') {
  const handlerRef = useRef(handler);
  handlerRef.current = handler;
  const readyRef = useRef(Promise.resolve());
  useEffect(() => {
    let stop = null;
    let gone = false;
    readyRef.current = subscribe((event) => handlerRef.current(event)).then(
      (unlisten) => {
        if (gone) unlisten();
        else stop = unlisten;
      },
      (error) => console.error(failureText, error),
    );
    return () => {
      gone = true;
      stop?.();
    };
  }, [subscribe, failureText]);
  return readyRef;
}

// An event sent to every window, by its name ("emit-open", "emit-finish", ...).
export function useEvent(name, handler) {
  const subscribe = useCallback((callback) => listen(name, callback), [name]);
  return useSubscription(subscribe, handler, `${name} 受信登録エラー:`);
}
