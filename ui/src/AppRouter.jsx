import { Suspense, lazy } from 'react';
import { createBrowserRouter, RouterProvider } from 'react-router';
import App from './components/App/App.jsx';

// The console, with its code editor, is a chunk of its own that only the console window loads:
// the editor is most of the interface's script, and the main window never shows it.
const SqlConsole = lazy(() => import('./components/SqlConsole/SqlConsole.jsx'));

// Created once when the page starts: "/" is the main window, "/editor/sql" the console.
const router = createBrowserRouter([
  { path: '/', element: <App /> },
  {
    path: '/editor/sql',
    element: (
      <Suspense fallback={null}>
        <SqlConsole />
      </Suspense>
    ),
  },
]);

export default function AppRouter() {
  return <RouterProvider router={router} />;
}
