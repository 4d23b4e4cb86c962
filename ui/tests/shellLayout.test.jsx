import { afterEach, describe, expect, it, vi } from 'vitest';
import { buttonByText, click, mount } from './shellDom.js';
import LoadingOverlay from '../src/components/LoadingOverlay.jsx';
import ModeSwitchDialog from '../src/components/StatusBar/ModeSwitchDialog.jsx';

let view;
afterEach(async () => {
  await view?.unmount();
  view = undefined;
  // Portals of a test that failed half-way must not leak into the next one.
  document.body.innerHTML = '';
});

// Dialogs render with their transitions; on a busy machine that takes longer than the default.
vi.setConfig({ testTimeout: 30000 });

describe('LoadingOverlay', () => {
  it('covers the window above dialogs and toasts', async () => {
    view = await mount(<LoadingOverlay />);
    const layer = document.querySelector('.loading-overlay');
    expect(layer.querySelector('.text-center').textContent).toBe('Gridlarkデータを処理しています...');
    expect(layer.style.zIndex).toBe('10061');
    expect(layer.style.position).toBe('fixed');
    expect(layer.querySelector('style').textContent).toMatch(/@keyframes spin[\s\S]*@keyframes loadingBar/);
  });
});

describe('ModeSwitchDialog', () => {
  it.each([
    [false, 'インメモリー', 'ファイルベース', 'ファイルベースに切り替え', true],
    [true, 'ファイルベース', 'インメモリー', 'インメモリーに切り替え', false],
  ])('in file mode %s: from %s to %s', async (isInFileBase, current, target, button, applied) => {
    const onApply = vi.fn();
    const onClose = vi.fn();
    view = await mount(<ModeSwitchDialog isShow onClose={onClose} onApply={onApply} isInFileBase={isInFileBase} />);
    expect(document.querySelector('.current-mode-card .mode-name').textContent).toBe(current);
    expect(document.querySelector('.target-mode-card .mode-name').textContent).toBe(target);
    expect(document.body.textContent).toContain(
      '重要: モード切り替えには時間がかかる場合があります。 大容量データの場合は特に処理時間が長くなる可能性があります。',
    );
    await click(buttonByText(button));
    expect(onApply).toHaveBeenCalledWith(applied);
    expect(onClose).toHaveBeenCalledTimes(1);
  });
});

describe('AppRouter', () => {
  it("answers an unknown address with the router's not-found page", async () => {
    vi.resetModules();
    vi.doMock('../src/components/App/App.jsx', () => ({ default: () => <div>main window</div> }));
    vi.doMock('../src/components/SqlConsole/SqlConsole.jsx', () => ({ default: () => <div>console window</div> }));
    vi.spyOn(console, 'error').mockImplementation(() => {});
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    window.history.pushState({}, '', '/no/such/page');
    const { default: AppRouter } = await import('../src/AppRouter.jsx');
    view = await mount(<AppRouter />);
    expect(document.body.textContent).toContain('404');
    expect(document.body.textContent).not.toContain('main window');
    window.history.pushState({}, '', '/');
  });
});
