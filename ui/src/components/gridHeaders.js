// The column header of the sheet grid: the column's name and its sort-up, sort-down and filter
// buttons, built into the header cell by the grid's afterGetColHeader hook.
import { icon } from '@fortawesome/fontawesome-svg-core';
import { faFilter, faSortDown, faSortUp } from '@fortawesome/free-solid-svg-icons';

const ACTIVE = '#0d6efd';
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
  button.appendChild(iconNode(definition, ['fa-sm'], active ? ACTIVE : IDLE, active ? 1 : 0.3));
  button.addEventListener('click', onClick);
  return button;
}

// entry: the column's setting (or undefined when the grid column has none); handlers:
// onSort(order) and onFilter(). The grid puts its own header content back at every render
// (it rebuilds any header cell whose content is not its own), so the header is built afresh
// each time and always shows the current name, sort and filters.
export function renderColumnHeader(th, entry, handlers) {
  if (th.querySelector('.header-wrapper')) return;
  const name = entry ? entry.name : th.textContent;
  th.style.paddingRight = '7px';
  th.style.boxSizing = 'border-box';

  const wrapper = document.createElement('div');
  wrapper.className = 'd-flex justify-content-between align-items-center header-wrapper';
  Object.assign(wrapper.style, { width: '100%', overflow: 'hidden', padding: '4px 0' });

  const label = document.createElement('span');
  label.className = 'header-name';
  label.textContent = name;
  Object.assign(label.style, {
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

  const order = entry?.sorting?.sortOrder;
  const stack = document.createElement('div');
  stack.className = 'd-flex flex-column';
  Object.assign(stack.style, { lineHeight: '0.5', gap: '0' });
  stack.appendChild(sortButton(faSortUp, order === 'asc', () => handlers.onSort('asc')));
  stack.appendChild(sortButton(faSortDown, order === 'desc', () => handlers.onSort('desc')));

  const filtered = (entry?.filters?.length ?? 0) > 0;
  const filter = document.createElement('button');
  filter.type = 'button';
  filter.className = 'btn btn-sm p-0';
  filter.appendChild(iconNode(faFilter, ['fa-lg'], filtered ? ACTIVE : IDLE, filtered ? 1 : 0.4));
  filter.addEventListener('click', () => handlers.onFilter());

  group.appendChild(stack);
  group.appendChild(filter);
  wrapper.appendChild(label);
  wrapper.appendChild(group);
  th.replaceChildren(wrapper);
}
