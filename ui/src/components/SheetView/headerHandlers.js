// What the grid's headers and selection ask of the view: sort by a header, open the filter
// dialog of a column, move and resize columns, and the values of the selection for the status
// bar. The grid names its columns by origin; the list functions count shown columns.
import { moveColumns, setColumnWidth, shownColumns, toggleHeaderSort } from '../../lib/columnSettings.js';
import { selectionValues } from '../../lib/selectionValues.js';

const shownAt = (list, origin) => shownColumns(list).findIndex((e) => e.origin === origin);

// A new order goes through `guard`, since the page is loaded again; openFilter(entry) shows
// the dialog for that column's setting.
export function headerHandlers({
  hotRef,
  columnsRef,
  setColumns,
  guard,
  reloadNextFrame,
  openFilter,
  selectionRef,
  setStatus,
}) {
  return {
    onSort: (origin, order) =>
      guard(() => {
        setColumns((prev) => {
          const at = shownAt(prev, origin);
          return at < 0 ? prev : toggleHeaderSort(prev, at, order);
        });
        reloadNextFrame();
      }),
    onFilter: (origin) => {
      const entry = columnsRef.current.find((e) => e.origin === origin);
      if (entry) openFilter(entry);
    },
    onColumnMove: (movedOrigins, targetOrigin) => {
      setColumns((prev) => {
        const moved = movedOrigins.map((origin) => shownAt(prev, origin)).filter((at) => at >= 0);
        const target = targetOrigin === null ? -1 : shownAt(prev, targetOrigin);
        return moveColumns(prev, moved, target < 0 ? shownColumns(prev).length : target);
      });
      requestAnimationFrame(() => hotRef.current?.render());
    },
    onColumnResize: (origin, width) =>
      setColumns((prev) => {
        const at = shownAt(prev, origin);
        return at < 0 ? prev : setColumnWidth(prev, at, width);
      }),
    onSelectionEnd: (hot) => {
      if (!hot) return;
      const ranges = hot.getSelected() ?? [];
      selectionRef.current = ranges;
      const values = selectionValues(ranges, (r, c) => hot.getDataAtCell(r, c));
      setStatus((prev) => ({ ...prev, selected: values }));
    },
  };
}
