// The question asked before the pending edits would be dropped: question(name, count) shows
// the dialog and resolves with the user's choice ("apply", "discard" or "cancel"). Asked with
// { writing: true } before a file is written, "discard" means writing the stored values and
// keeps the edits.
import { useCallback, useState } from 'react';

export function usePendingQuestion() {
  const [ask, setAsk] = useState(null);
  const question = useCallback(
    (name, count, { writing = false } = {}) =>
      new Promise((resolve) => {
        setAsk({
          name,
          count,
          writing,
          resolve: (choice) => {
            setAsk(null);
            resolve(choice);
          },
        });
      }),
    [],
  );
  return { ask, question };
}
