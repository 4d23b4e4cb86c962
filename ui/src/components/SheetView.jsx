// Placeholder for the active sheet's pane until the grid view is built.
export default function SheetView({ table }) {
  return <div className="p-3">{table}</div>;
}
