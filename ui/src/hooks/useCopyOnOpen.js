// A dialog's working copy, taken while the render that opens the dialog is still under way,
// so that no frame (and no click) ever meets the copy of an earlier opening. An effect would
// take it one commit late: the dialog would first show the old copy and a quick click on it
// would be overwritten when the fresh copy arrived.
import { useState } from 'react';

export default function useCopyOnOpen(isShow, source, take) {
  const [copy, setCopy] = useState(() => take());
  const [takenFor, setTakenFor] = useState({ isShow, source });
  if (takenFor.isShow !== isShow || (isShow && takenFor.source !== source)) {
    setTakenFor({ isShow, source });
    if (isShow) setCopy(take());
  }
  return [copy, setCopy];
}
