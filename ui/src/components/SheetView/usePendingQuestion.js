// The question asked before the pending edits would be dropped: question(name, count) shows
// the dialog and resolves with the user's choice ("apply", "discard" or "cancel").
import { useCallback, useState } from 'react';

export function usePendingQuestion() {
  const [ask, setAsk] = useState(null);
  const question = useCallback(
    (name, count) =>
      new Promise((resolve) => {
        setAsk({
          name,
          count,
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
