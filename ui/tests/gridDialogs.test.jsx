// The sort and filter dialog, the advanced settings dialog and the search bar, each on its own.
import { afterEach, describe, expect, it, vi } from 'vitest';
import { act, Profiler } from 'react';
import { createRoot } from 'react-dom/client';
import SortFilterDialog from '../src/components/SortFilterDialog.jsx';
import AdvancedSettingsDialog from '../src/components/AdvancedSettingsDialog.jsx';
import SearchBar from '../src/components/SearchBar.jsx';

globalThis.IS_REACT_ACT_ENVIRONMENT = true;

let root;
let container;

async function render(element) {
  if (!root) {
    container = document.createElement('div');
    document.body.appendChild(container);
    root = createRoot(container);
  }
  await act(async () => root.render(element));
}

afterEach(async () => {
  await act(async () => root?.unmount());
  container?.remove();
  root = null;
  document.body.innerHTML = '';
});

const $ = (selector) => document.body.querySelector(selector);
const $$ = (selector) => [...document.body.querySelectorAll(selector)];
const byText = (tag, text) => $$(tag).find((el) => el.textContent.trim() === text);

// Sets a field the way typing does, so React's change handler sees it.
async function type(element, value) {
  const proto = element.tagName === 'SELECT' ? HTMLSelectElement.prototype : HTMLInputElement.prototype;
  Object.getOwnPropertyDescriptor(proto, 'value').set.call(element, value);
  await act(async () =>
    element.dispatchEvent(new Event(element.tagName === 'SELECT' ? 'change' : 'input', { bubbles: true })),
  );
}

async function click(element) {
  await act(async () => element.click());
}

async function key(element, keyName, shiftKey = false) {
  await act(async () => element.dispatchEvent(new KeyboardEvent('keydown', { key: keyName, shiftKey, bubbles: true })));
}

describe('SortFilterDialog', () => {
  const sorted = { origin: 'col_2', name: 'B', enable: true, sorting: { sortOrder: 'desc', sortType: 'real' } };
  const plain = { origin: 'col_1', name: 'A', enable: true };

  it('opens on a column sorted descending by number with its order and compare type', async () => {
    await render(<SortFilterDialog isShow column={sorted} onApply={() => {}} onClose={() => {}} />);
    expect($('.sort-order').value).toBe('desc');
    expect($('.sort-order').selectedOptions[0].textContent).toBe('降順 (大→小)');
    expect($('.sort-type').selectedOptions[0].textContent).toBe('数値');
    expect($('.sort-badge').textContent).toBe('降順');
    expect($('.modal-title').textContent).toBe('B - 並べ替え・フィルタ');
  });

  it('shows no compare type on an unsorted column and the empty-conditions text', async () => {
    await render(<SortFilterDialog isShow column={plain} onApply={() => {}} onClose={() => {}} />);
    expect($('.sort-order').selectedOptions[0].textContent).toBe('並べ替えなし');
    expect($('.sort-type')).toBeNull();
    expect(document.body.textContent).toContain('フィルタ条件が設定されていません');
  });

  it('edits conditions and applies the order, the compare type and the list', async () => {
    const onApply = vi.fn();
    const onClose = vi.fn();
    await render(<SortFilterDialog isShow column={plain} onApply={onApply} onClose={onClose} />);
    await type($('.sort-order'), 'asc');
    await type($('.sort-type'), 'date');
    await click($('.add-first-condition'));
    await type($('.condition-value'), "O'Brien");
    await click($('.add-condition'));
    await type($$('.condition-operator')[1], '>');
    expect($$('.condition-compare')).toHaveLength(1);
    expect($('.condition-compare').selectedOptions[0].textContent).toBe('数値として比較');
    await type($('.condition-compare'), 'string');
    await type($$('.condition-value')[1], '10');
    expect($('.condition-badge').textContent).toBe('2件の条件');
    await click($('.apply-sort-filter'));
    expect(onApply).toHaveBeenCalledWith('asc', 'date', [
      { operator: '=', value: "O'Brien" },
      { operator: '>', value: '10', compareType: 'string' },
    ]);
    expect(onClose).toHaveBeenCalled();
  });

  // The button pressed goes with the change ("最初の条件を追加" gives way to the list), which
  // left the focus on the page behind the dialog.
  it('puts the focus on a condition added and on the add button after a removal', async () => {
    await render(<SortFilterDialog isShow column={plain} onApply={() => {}} onClose={() => {}} />);
    await click($('.add-first-condition'));
    expect(document.activeElement).toBe($$('.condition-operator')[0]);
    await click($('.add-condition'));
    expect(document.activeElement).toBe($$('.condition-operator')[1]);
    await click($$('[aria-label="remove-condition"]')[1]);
    expect(document.activeElement).toBe($('.add-condition'));
    await click($$('[aria-label="remove-condition"]')[0]);
    expect(document.activeElement).toBe($('.add-first-condition'));
  });

  it('removes a condition and shows the column current conditions at the next opening', async () => {
    const column = {
      ...plain,
      filters: [
        { operator: 'LIKE', value: 'x' },
        { operator: '=', value: 'y' },
      ],
    };
    const onApply = vi.fn();
    await render(<SortFilterDialog isShow column={column} onApply={onApply} onClose={() => {}} />);
    expect($$('.condition-value').map((el) => el.value)).toEqual(['x', 'y']);
    await click($$('[aria-label="remove-condition"]')[0]);
    expect($$('.condition-value').map((el) => el.value)).toEqual(['y']);
    // Closed without applying, then opened again: the column's own conditions are back.
    await render(<SortFilterDialog isShow={false} column={column} onApply={onApply} onClose={() => {}} />);
    await render(<SortFilterDialog isShow column={column} onApply={onApply} onClose={() => {}} />);
    expect($$('.condition-value').map((el) => el.value)).toEqual(['x', 'y']);
    expect(onApply).not.toHaveBeenCalled();
  });
});

describe('AdvancedSettingsDialog', () => {
  const columns = [
    { origin: 'col_1', name: 'A', index: 0, enable: true, width: 150 },
    { origin: 'col_2', name: 'B', index: 1, enable: true, width: 150 },
    { origin: 'col_3', name: 'C', index: 2, enable: true, width: 150 },
  ];
  const file = { table: 'Tsheet0001', name: 'a.csv', status: 'loaded' };

  it('drops an unticked column on cancel and shows it ticked at the next opening', async () => {
    const props = { getGrid: () => null, file, columns, onApply: vi.fn(), onClose: vi.fn() };
    await render(<AdvancedSettingsDialog {...props} isShow />);
    expect($('.shown-count').textContent).toBe('3 / 3 列表示中');
    await click($$('.column-enable input')[1]);
    expect($('.shown-count').textContent).toBe('2 / 3 列表示中');
    expect($$('.column-name')[1].disabled).toBe(true);
    await click(byText('button', 'キャンセル'));
    await render(<AdvancedSettingsDialog {...props} isShow={false} />);
    await render(<AdvancedSettingsDialog {...props} isShow />);
    expect($$('.column-enable input')[1].checked).toBe(true);
    expect(props.onApply).not.toHaveBeenCalled();
  });

  it('shows the fresh copy from the first frame of a new opening, never the last one', async () => {
    // What the page shows at each commit: a copy taken after the opening would first show the
    // old copy, and a click on it would be lost when the fresh copy replaced it.
    const seen = [];
    const record = () => seen.push($('.shown-count')?.textContent);
    const props = { getGrid: () => null, file, onApply: vi.fn(), onClose: vi.fn() };
    const dialog = (isShow, list) => (
      <Profiler id="dialog" onRender={record}>
        <AdvancedSettingsDialog {...props} columns={list} isShow={isShow} />
      </Profiler>
    );
    await render(dialog(true, columns));
    await click($$('.column-enable input')[1]);
    await render(dialog(false, columns));
    seen.length = 0;
    await render(dialog(true, columns.slice(0, 2)));
    expect(seen.filter(Boolean)).not.toHaveLength(0);
    expect(seen.filter(Boolean).every((text) => text === '2 / 2 列表示中')).toBe(true);
  });

  it('names shown columns from the first row and applies the name field and the copy', async () => {
    const hidden = columns.map((e) => (e.origin === 'col_1' ? { ...e, enable: false } : e));
    const grid = { countRows: () => 2, getDataAtRow: (row) => (row === 0 ? ['price', ''] : ['x', 'y']) };
    const onApply = vi.fn();
    await render(
      <AdvancedSettingsDialog
        getGrid={() => grid}
        file={file}
        columns={hidden}
        onApply={onApply}
        onClose={() => {}}
        isShow
      />,
    );
    expect($$('.column-line small, .column-line .small').some((el) => el.textContent === 'col_2_real')).toBe(true);
    await click($('.header-row-names'));
    expect($$('.column-name').map((el) => el.value)).toEqual(['A', 'price', 'C']);
    await type($('.table-name'), 'sales 2024');
    await click($('.apply-settings'));
    expect(onApply).toHaveBeenCalledWith({
      table: 'sales 2024',
      columns: [hidden[0], { ...hidden[1], name: 'price' }, hidden[2]],
    });
  });
});

describe('SearchBar', () => {
  function bar(props) {
    return (
      <SearchBar
        isShow
        onClose={props.onClose ?? (() => {})}
        onSearch={props.onSearch ?? (() => {})}
        onNext={props.onNext ?? (() => {})}
        onPrev={props.onPrev ?? (() => {})}
        matchCount={props.matchCount ?? 0}
        currentMatch={props.currentMatch ?? 0}
      />
    );
  }

  it('searches on Enter while there are no matches and steps once there are', async () => {
    const calls = [];
    const props = {
      onSearch: (t) => calls.push(['search', t]),
      onNext: () => calls.push(['next']),
      onPrev: () => calls.push(['prev']),
    };
    await render(bar(props));
    const input = $('.search-input');
    expect(document.activeElement).toBe(input);
    await type(input, ' abc');
    await key(input, 'Enter');
    await render(bar({ ...props, matchCount: 2, currentMatch: 1 }));
    await key(input, 'Enter');
    await key(input, 'Enter', true);
    expect(calls).toEqual([['search', ' abc'], ['next'], ['prev']]);
    expect($('.search-count').textContent).toBe('1/2');
  });

  it('reads 0件 with no matches, disables the steps and the search for blanks, and closes on Escape', async () => {
    const onClose = vi.fn();
    await render(bar({ onClose }));
    const input = $('.search-input');
    await type(input, '   ');
    expect($('.search-run').disabled).toBe(true);
    expect($('.search-prev').disabled).toBe(true);
    expect($('.search-next').disabled).toBe(true);
    expect($('.search-count').textContent).toBe('0件');
    await key(input, 'Escape');
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  it('keeps typed keys from the grid, which listens on the document, but lets shortcuts through', async () => {
    await render(bar({}));
    const input = $('.search-input');
    const seen = [];
    const onDocumentKey = (event) => seen.push(`${event.ctrlKey ? 'Ctrl+' : ''}${event.key}`);
    document.addEventListener('keydown', onDocumentKey);
    try {
      for (const [keyName, ctrlKey] of [
        ['a', false],
        ['件', false],
        ['Backspace', false],
        ['Enter', false],
        ['f', true],
        ['s', true],
      ]) {
        await act(async () =>
          input.dispatchEvent(new KeyboardEvent('keydown', { key: keyName, ctrlKey, bubbles: true })),
        );
      }
    } finally {
      document.removeEventListener('keydown', onDocumentKey);
    }
    expect(seen).toEqual(['Ctrl+f', 'Ctrl+s']);
  });

  it('keeps its text while hidden and clears only the field with the clear button', async () => {
    const onSearch = vi.fn();
    await render(bar({ onSearch, matchCount: 1, currentMatch: 1 }));
    await type($('.search-input'), 'keep');
    await render(
      <SearchBar isShow={false} onClose={() => {}} onSearch={onSearch} onNext={() => {}} onPrev={() => {}} />,
    );
    expect($('.search-bar')).toBeNull();
    await render(bar({ onSearch, matchCount: 1, currentMatch: 1 }));
    expect($('.search-input').value).toBe('keep');
    await click($('.search-clear'));
    expect($('.search-input').value).toBe('');
    expect(onSearch).not.toHaveBeenCalled();
  });
});
