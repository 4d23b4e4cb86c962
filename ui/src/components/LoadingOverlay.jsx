import { FontAwesomeIcon } from '@fortawesome/react-fontawesome';
import { faFileExcel, faSpinner } from '@fortawesome/free-solid-svg-icons';

// Above every dialog (1050s), toast (1045) and the search bar (9999): nothing on the page can be
// started while it shows.
const layer = {
  position: 'fixed',
  top: 0,
  left: 0,
  width: '100%',
  height: '100%',
  display: 'flex',
  alignItems: 'center',
  justifyContent: 'center',
  background: 'rgba(248, 249, 250, 0.95)',
  backdropFilter: 'blur(8px)',
  WebkitBackdropFilter: 'blur(8px)',
  zIndex: 10061,
};

const keyframes = `
@keyframes spin { from { transform: rotate(0deg); } to { transform: rotate(360deg); } }
@keyframes loadingBar {
  0% { transform: translateX(-50%); width: 20%; }
  100% { transform: translateX(150%); width: 60%; }
}`;

// `children`: what the waiting user may still do (the console's stop control), under the bar.
export default function LoadingOverlay({ children = null }) {
  return (
    <div className="loading-overlay" style={layer} data-testid="loading-overlay">
      <style>{keyframes}</style>
      <div className="text-center">
        <div className="position-relative d-inline-block mb-3">
          <FontAwesomeIcon icon={faFileExcel} size="3x" className="text-primary" style={{ opacity: 0.9 }} />
          <FontAwesomeIcon
            icon={faSpinner}
            size="lg"
            className="text-primary"
            style={{ position: 'absolute', top: -8, right: -8, animation: 'spin 1s linear infinite' }}
          />
        </div>
        <h5 className="fw-semibold text-dark mb-1">Gridlark</h5>
        <p className="text-muted mb-3">データを処理しています...</p>
        <div
          className="rounded-pill mx-auto overflow-hidden"
          style={{ width: 200, height: 4, background: 'rgba(0, 0, 0, 0.1)' }}
        >
          <div
            className="rounded-pill h-100"
            style={{
              width: '40%',
              background: 'linear-gradient(90deg, #667eea 0%, #764ba2 100%)',
              animation: 'loadingBar 1.5s ease-in-out infinite alternate',
            }}
          />
        </div>
        {children}
      </div>
    </div>
  );
}
