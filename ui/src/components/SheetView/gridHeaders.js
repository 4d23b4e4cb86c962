// The column header of the sheet grid: the column's name and its sort-up, sort-down and filter
// buttons, drawn into the header cell as elements and text.
import { icon } from '@fortawesome/fontawesome-svg-core';
import { faFilter, faSortDown, faSortUp } from '@fortawesome/free-solid-svg-icons';

const ACTIVE = '#0d6efd';
// At full opacity: grey on the header's light background still has the contrast of a control
// (about 4:1), where the faded marks could hardly be seen.
const IDLE = '#6c757d';

function iconNode(definition, classes, color, opacity) {
  const node = icon(definition, { classes }).node[0];
  node.style.color = color;
  node.style.opacity = String(opacity);
  return node;
}

function sortButton(definition, active, onClick) {
  const button = document.createElement('button');
  button.type = 'button';
  button.className = 'btn btn-sm p-0';
  button.style.height = '10px';
  button.style.lineHeight = '0';
  button.appendChild(iconNode(definition, ['fa-sm'], active ? ACTIVE : IDLE, 1));
  button.addEventListener('click', onClick);
  return button;
}

// entry: the column's setting (or undefined when the grid column has none); label: the text
// shown for a column without a setting; handlers: onSort(order) and onFilter(). The grid draws
// its header cells through this function alone (gridSettings replaces the library's own header
// renderer), and the name is written as text only: a name comes from the sheet's first row or
// from the user, and must never become markup. A header cell is reused for other columns as
// the grid scrolls, so it is built afresh whenever what it shows changes.
const drawn = new WeakMap();

export function renderColumnHeader(th, entry, handlers, label = '') {
  const name = entry ? entry.name : label;
  const order = entry?.sorting?.sortOrder;
  const filtered = (entry?.filters?.length ?? 0) > 0;
  const signature = [entry?.origin ?? '', name, order ?? '', filtered].join('\u0000');
  const last = drawn.get(th);
  if (last && last.signature === signature && th.firstChild === last.wrapper) {
    last.handlers = handlers;
    return;
  }
  const state = { signature, handlers, wrapper: null };
  th.style.paddingRight = '7px';
  th.style.boxSizing = 'border-box';

  const wrapper = document.createElement('div');
  wrapper.className = 'd-flex justify-content-between align-items-center header-wrapper';
  Object.assign(wrapper.style, { width: '100%', overflow: 'hidden', padding: '4px 0' });

  const text = document.createElement('span');
  text.className = 'header-name';
  text.textContent = name;
  Object.assign(text.style, {
    flex: '1 1 auto',
    minWidth: '0',
    whiteSpace: 'nowrap',
    overflow: 'hidden',
    textOverflow: 'ellipsis',
    textAlign: 'left',
  });

  const group = document.createElement('div');
  group.className = 'd-flex align-items-center';
  Object.assign(group.style, { flexShrink: '0', marginLeft: '4px', gap: '6px' });
  group.addEventListener('click', (event) => event.stopPropagation());

  // The buttons call the handlers of the latest drawing, so a kept cell never acts for a
  // column it no longer shows.
  const stack = document.createElement('div');
  stack.className = 'd-flex flex-column';
  Object.assign(stack.style, { lineHeight: '0.5', gap: '0' });
  stack.appendChild(sortButton(faSortUp, order === 'asc', () => state.handlers.onSort('asc')));
  stack.appendChild(sortButton(faSortDown, order === 'desc', () => state.handlers.onSort('desc')));

  const filter = document.createElement('button');
  filter.type = 'button';
  filter.className = 'btn btn-sm p-0';
  filter.appendChild(iconNode(faFilter, [], filtered ? ACTIVE : IDLE, 1));
  filter.addEventListener('click', () => state.handlers.onFilter());

  group.appendChild(stack);
  group.appendChild(filter);
  wrapper.appendChild(text);
  wrapper.appendChild(group);
  th.replaceChildren(wrapper);
  state.wrapper = wrapper;
  drawn.set(th, state);
}
