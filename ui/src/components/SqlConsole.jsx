export default function SqlConsole() {
  return <div className="container">SQL</div>;
}
