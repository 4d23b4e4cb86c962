export default function App() {
  return <div className="container">Gridlark</div>;
}
