import { createRoot } from 'react-dom/client';
import './styles/index.css';
import AppRouter from './AppRouter.jsx';

const root = document.getElementById('root');
if (root) {
  createRoot(root).render(<AppRouter />);
}
