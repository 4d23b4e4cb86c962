import { createBrowserRouter, RouterProvider } from 'react-router';
import App from './components/App.jsx';
import SqlConsole from './components/SqlConsole.jsx';

// Created once when the page starts: "/" is the main window, "/editor/sql" the console.
const router = createBrowserRouter([
  { path: '/', element: <App /> },
  { path: '/editor/sql', element: <SqlConsole /> },
]);

export default function AppRouter() {
  return <RouterProvider router={router} />;
}
