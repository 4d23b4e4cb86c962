import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { act } from 'react';
import { createRoot } from 'react-dom/client';
import { copyAnswer, gridData, resultGridSettings } from '../src/lib/consoleGrid.js';

// The grid is replaced by a recorder of what was built and destroyed.
const grids = vi.hoisted(() => []);
vi.mock('../src/grid/handsontable.js', () => ({
  default: vi.fn(function FakeGrid(element, settings) {
    this.element = element;
    this.settings = settings;
    this.destroyed = false;
    this.updateSettings = vi.fn();
    this.destroy = () => {
      this.destroyed = true;
    };
    grids.push(this);
  }),
}));

const { default: ResultGrid } = await import('../src/components/SqlConsole/ResultGrid.jsx');
const { default: Handsontable } = await import('../src/grid/handsontable.js');

globalThis.IS_REACT_ACT_ENVIRONMENT = true;

describe('result grid settings', () => {
  const answer = [
    ['1', 'a'],
    ['2', ''],
  ];

  // What the grid does with these settings is checked on the real grid library, in
  // consoleGridBuild.test.jsx; here only the rows it is given and the size it is told.
  it('hands the grid the answer as its rows', () => {
    expect(resultGridSettings(answer).data).toEqual(answer);
  });

  it.each([
    ['the size of its box', { width: 800, height: 324 }, [800, 324]],
    ['the whole box while the box has no size yet', { width: 0, height: 0 }, ['100%', '100%']],
    ['the whole box without a size', undefined, ['100%', '100%']],
  ])('is given %s', (_name, size, [width, height]) => {
    expect(resultGridSettings(answer, size)).toMatchObject({ width, height });
  });

  // The rows themselves are copied as the grid changes them (the real grid's cases).
  it("gives the grid a list of rows of its own, so rows it adds or removes never reach the console's answer", () => {
    const settings = resultGridSettings(answer);
    settings.data.push(['new']);
    settings.data.shift();
    expect(answer).toEqual([
      ['1', 'a'],
      ['2', ''],
    ]);
  });

  it.each([
    ['no rows', [], [[]]],
    ['not an answer', undefined, [[]]],
    ['rows', [['a'], ['b']], [['a'], ['b']]],
  ])('gives the grid %s as rows of values', (_name, input, expected) => {
    expect(gridData(input)).toEqual(expected);
  });

  it.each([
    ['an empty answer', [], []],
    ['not an answer', undefined, []],
    ['a malformed row', [null, ['x']], [[], ['x']]],
  ])('copies %s safely', (_name, input, expected) => {
    expect(copyAnswer(input)).toEqual(expected);
  });
});

describe('ResultGrid', () => {
  let container;
  let root;

  beforeEach(() => {
    grids.length = 0;
    container = document.createElement('div');
    document.body.appendChild(container);
    root = createRoot(container);
  });

  afterEach(() => {
    act(() => root.unmount());
    container.remove();
  });

  it('builds a grid in its box, rebuilds it when the answer changes, destroys it on unmount', () => {
    const first = [['1']];
    act(() => root.render(<ResultGrid data={first} />));
    expect(grids).toHaveLength(1);
    const box = container.querySelector('[data-testid="result-grid"]');
    // jsdom rewrites calc() texts, so only the unit is checked here; the real window's test
    // measures the box.
    expect(box.style.height).toContain('100vh');
    expect(box.style.overflow).toBe('hidden');
    expect(box.style.position).toBe('relative');
    expect(box.contains(grids[0].element)).toBe(true);
    expect(grids[0].settings.data).toEqual([['1']]);

    // The same answer again: the grid stays as it is.
    act(() => root.render(<ResultGrid data={first} />));
    expect(grids).toHaveLength(1);

    const second = [['2', '3']];
    act(() => root.render(<ResultGrid data={second} />));
    expect(grids).toHaveLength(2);
    expect(grids[0].destroyed).toBe(true);
    expect(grids[1].settings.data).toEqual([['2', '3']]);

    act(() => root.render(<div />));
    expect(grids[1].destroyed).toBe(true);
  });

  describe('following the size of its box', () => {
    // The test document lays nothing out: the box's size and the observer are played here.
    const observers = [];
    class FakeResizeObserver {
      constructor(callback) {
        this.callback = callback;
        this.targets = [];
        observers.push(this);
      }
      observe(target) {
        this.targets.push(target);
      }
      disconnect() {
        this.targets = [];
      }
    }
    let size;
    const sized = (element) => {
      Object.defineProperty(element, 'clientWidth', { get: () => size[0], configurable: true });
      Object.defineProperty(element, 'clientHeight', { get: () => size[1], configurable: true });
    };
    const report = () => act(() => observers.forEach((o) => o.targets.length && o.callback([])));

    beforeEach(() => {
      observers.length = 0;
      size = [800, 324];
      vi.stubGlobal('ResizeObserver', FakeResizeObserver);
      // The box's size is read when the grid is built, before any layout the test could wait for.
      const create = document.createElement.bind(document);
      vi.spyOn(document, 'createElement').mockImplementation((tag, options) => {
        const element = create(tag, options);
        sized(element);
        return element;
      });
    });
    afterEach(() => {
      vi.unstubAllGlobals();
      vi.restoreAllMocks();
    });

    it('is built at the size of its box and given each new size as the window grows or shrinks', () => {
      act(() => root.render(<ResultGrid data={[['1']]} />));
      const box = container.querySelector('[data-testid="result-grid"]');
      expect(grids[0].settings).toMatchObject({ width: 800, height: 324 });
      expect(observers).toHaveLength(1);
      expect(observers[0].targets).toEqual([box]);
      // The first report gives the size the grid was built for.
      report();
      expect(grids[0].updateSettings).not.toHaveBeenCalled();
      size = [1000, 544];
      report();
      expect(grids[0].updateSettings.mock.calls).toEqual([[{ width: 1000, height: 544 }]]);
      report();
      expect(grids[0].updateSettings).toHaveBeenCalledTimes(1);
      size = [800, 324];
      report();
      expect(grids[0].updateSettings.mock.calls[1]).toEqual([{ width: 800, height: 324 }]);
    });

    it('stops following with the grid it drew', () => {
      act(() => root.render(<ResultGrid data={[['1']]} />));
      act(() => root.render(<ResultGrid data={[['2']]} />));
      expect(observers[0].targets).toEqual([]);
      size = [1000, 544];
      report();
      expect(grids[0].updateSettings).not.toHaveBeenCalled();
      expect(grids[1].updateSettings).toHaveBeenCalledTimes(1);
      act(() => root.render(<div />));
      expect(observers[1].targets).toEqual([]);
    });
  });

  it('a grid that cannot be built is logged and leaves the page standing', () => {
    const Grid = vi.mocked(Handsontable);
    Grid.mockImplementationOnce(() => {
      throw new Error('cannot build');
    });
    const errors = vi.spyOn(console, 'error').mockImplementation(() => {});
    act(() => root.render(<ResultGrid data={[['1']]} />));
    expect(container.querySelector('[data-testid="result-grid"]')).not.toBeNull();
    expect(errors).toHaveBeenCalledWith('結果表示エラー:', expect.any(Error));
    act(() => root.render(<div />));
    errors.mockRestore();
  });
});
