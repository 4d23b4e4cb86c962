// The one-line toolbar above the sheet grid: paging, page size, reload, apply, and on the
// right the advanced settings, the SQL console, the range and total texts and the export.
import { Dropdown, OverlayTrigger, Tooltip } from 'react-bootstrap';
import { FontAwesomeIcon } from '@fortawesome/react-fontawesome';
import {
  faAngleLeft,
  faAngleRight,
  faAnglesLeft,
  faAnglesRight,
  faArrowUp,
  faArrowsRotate,
  faBars,
  faDatabase,
  faFileExport,
} from '@fortawesome/free-solid-svg-icons';
import {
  PAGE_SIZES,
  isNextDisabled,
  isPrevDisabled,
  pageSizeLabel,
  rangeText,
  shownDelta,
  totalText,
} from '../../lib/paging.js';

function Tip({ id, text, placement = 'bottom', children }) {
  return (
    <OverlayTrigger placement={placement} overlay={<Tooltip id={id}>{text}</Tooltip>}>
      {children}
    </OverlayTrigger>
  );
}

function ToolButton({ id, tip, icon, onClick, disabled = false, className = 'btn btn-sm', placement }) {
  // A disabled button gets no pointer events, so its tooltip hangs on a wrapper.
  return (
    <Tip id={id} text={tip} placement={placement}>
      <span className="d-inline-block">
        <button
          type="button"
          className={className}
          data-testid={id}
          onClick={onClick}
          disabled={disabled}
          style={disabled ? { pointerEvents: 'none' } : undefined}
        >
          <FontAwesomeIcon icon={icon} />
        </button>
      </span>
    </Tip>
  );
}

// The two groups' widths (three quarters and 500px) add up to more than the narrowest window;
// both give way down to the width of their own controls, so that on a narrow window the range
// and total texts never slide under the export button.
const GROUP = { flex: '0 1 auto', minWidth: 'max-content' };

export default function SheetToolbar({
  offset,
  pageSize,
  total,
  filteredTotal = total,
  rowCount,
  loadedRows = rowCount,
  failed = false,
  hasPending,
  onFirst,
  onPrev,
  onNext,
  onLast,
  onPageSize,
  onReload,
  onApply,
  onAdvanced,
  onConsole,
  onExport,
}) {
  return (
    <div className="d-flex p-1 sheet-toolbar" style={{ height: 48 }}>
      <div className="d-flex text-start w-75 nowrap" style={GROUP}>
        <ToolButton
          id="tooltip-pagination-start"
          tip="最初のデータまで移動する"
          icon={faAnglesLeft}
          onClick={onFirst}
        />
        <ToolButton
          id="tooltip-pagination-prev"
          tip="前のページを表示する"
          icon={faAngleLeft}
          onClick={onPrev}
          disabled={isPrevDisabled(offset)}
        />
        <Tip id="tooltip-pagination-count" text="表示件数を変更する">
          <span className="d-inline-block">
            <Dropdown onSelect={(key) => onPageSize(Number(key))}>
              <Dropdown.Toggle id="limit-dropdown" variant="secondary" size="sm">
                {pageSizeLabel(pageSize)}
              </Dropdown.Toggle>
              <Dropdown.Menu>
                {PAGE_SIZES.map((size) => (
                  <Dropdown.Item key={size} eventKey={String(size)} active={size === pageSize}>
                    {pageSizeLabel(size)}
                  </Dropdown.Item>
                ))}
              </Dropdown.Menu>
            </Dropdown>
          </span>
        </Tip>
        <ToolButton
          id="tooltip-pagination-next"
          tip="次のページを表示する"
          icon={faAngleRight}
          onClick={onNext}
          disabled={isNextDisabled(offset, pageSize, filteredTotal)}
        />
        <ToolButton id="tooltip-pagination-end" tip="最後のデータまで移動する" icon={faAnglesRight} onClick={onLast} />
        <ToolButton id="tooltip-sql-select" tip="再度データを取得する" icon={faArrowsRotate} onClick={onReload} />
        <ToolButton
          id="tooltip-sql-update"
          tip="修正を SQLite に反映する"
          icon={faArrowUp}
          onClick={onApply}
          disabled={!hasPending}
          className={hasPending ? 'btn btn-sm bg-warning ms-1' : 'btn btn-sm ms-1'}
        />
      </div>
      <div className="text-end nowrap" style={{ ...GROUP, width: 500 }}>
        <ToolButton id="tooltip-csv-options" tip="高度な機能を使用する" icon={faBars} onClick={onAdvanced} />
        <ToolButton id="tooltip-sql-exec" tip="任意のSQLを実行" icon={faDatabase} onClick={onConsole} />
        <span className="small" data-testid="range-text">
          {failed ? '—' : rangeText(offset, pageSize, filteredTotal, rowCount, loadedRows)}
        </span>
        <span className="small ms-2" data-testid="total-text">
          {failed ? '全 — 件' : totalText(total + shownDelta(rowCount, loadedRows))}
        </span>
        <ToolButton
          id="tooltip-file-export"
          tip="CSVファイルをエクスポート"
          icon={faFileExport}
          onClick={onExport}
          className="btn btn-sm ms-2"
          placement="bottom-end"
        />
      </div>
    </div>
  );
}
