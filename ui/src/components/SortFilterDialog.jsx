// The sort and the filter conditions of one column. The dialog takes the column's sort and
// conditions afresh each time it opens; nothing reaches the view until "適用".
import { useEffect, useRef } from 'react';
import { Badge, Button, Card, Col, Form, Modal, Row } from 'react-bootstrap';
import { FontAwesomeIcon } from '@fortawesome/react-fontawesome';
import useCopyOnOpen from '../hooks/useCopyOnOpen.js';
import {
  faArrowDown,
  faArrowUp,
  faCheck,
  faEquals,
  faFilter,
  faGreaterThan,
  faLessThan,
  faMagnifyingGlass,
  faNotEqual,
  faPlus,
  faSort,
  faTrash,
} from '@fortawesome/free-solid-svg-icons';

export const ORDER_CHOICES = [
  { value: 'none', label: '並べ替えなし' },
  { value: 'asc', label: '昇順 (小→大)' },
  { value: 'desc', label: '降順 (大→小)' },
];

export const SORT_TYPES = [
  { value: 'real', label: '数値' },
  { value: 'date', label: '日付' },
  { value: 'string', label: 'テキスト' },
];

export const OPERATORS = [
  { value: '=', label: '等しい', icon: faEquals },
  { value: '<>', label: '等しくない', icon: faNotEqual },
  { value: 'LIKE', label: '含む', icon: faMagnifyingGlass },
  { value: '>', label: 'より大きい', icon: faGreaterThan },
  { value: '<', label: 'より小さい', icon: faLessThan },
];

export const COMPARE_TYPES = [
  { value: 'real', label: '数値として比較' },
  { value: 'string', label: '文字として比較' },
];

const isRange = (operator) => operator === '>' || operator === '<';

function OrderIcon({ order }) {
  if (order === 'asc') return <FontAwesomeIcon icon={faArrowUp} className="text-success me-1" />;
  if (order === 'desc') return <FontAwesomeIcon icon={faArrowDown} className="text-danger me-1" />;
  return <FontAwesomeIcon icon={faSort} className="text-muted me-1" />;
}

// On a wide window the three fields share one line (4, 4 and 4 units, or 4 and 8). The dialog
// is 720px wide on the narrowest window, where a third of a condition line would cut the
// selects' texts ("より大きい", "数値として比較"): there the operator and the value take half each
// and the compare type a line of its own.
function ConditionBox({ condition, number, onChange, onRemove }) {
  const operator = OPERATORS.find((o) => o.value === condition.operator) ?? OPERATORS[0];
  const range = isRange(condition.operator);
  return (
    <div
      className="border rounded p-3 mb-2 filter-condition"
      style={{ background: number % 2 === 1 ? '#ffffff' : '#f8f9fa' }}
    >
      <div className="d-flex justify-content-between align-items-center mb-2">
        <span className="small fw-semibold">{`条件 ${number}`}</span>
        <Button variant="outline-danger" size="sm" onClick={onRemove} aria-label="remove-condition">
          <FontAwesomeIcon icon={faTrash} />
        </Button>
      </div>
      <Row className="g-2">
        <Col xs={6} lg={4}>
          <Form.Label className="small">演算子</Form.Label>
          <Form.Select
            size="sm"
            className="condition-operator"
            value={condition.operator}
            onChange={(e) => onChange({ operator: e.target.value })}
          >
            {OPERATORS.map((o) => (
              <option key={o.value} value={o.value}>
                {o.label}
              </option>
            ))}
          </Form.Select>
        </Col>
        <Col xs={6} lg={range ? 4 : 8}>
          <Form.Label className="small">値</Form.Label>
          <div className="d-flex align-items-center">
            <FontAwesomeIcon icon={operator.icon} className="me-2 text-muted" />
            <Form.Control
              size="sm"
              className="condition-value"
              placeholder="検索値を入力"
              value={condition.value}
              onChange={(e) => onChange({ value: e.target.value })}
            />
          </div>
        </Col>
        {range && (
          <Col xs={12} lg={4}>
            <Form.Label className="small">比較方法</Form.Label>
            <Form.Select
              size="sm"
              className="condition-compare"
              value={condition.compareType ?? 'real'}
              onChange={(e) => onChange({ compareType: e.target.value })}
            >
              {COMPARE_TYPES.map((c) => (
                <option key={c.value} value={c.value}>
                  {c.label}
                </option>
              ))}
            </Form.Select>
          </Col>
        )}
      </Row>
    </div>
  );
}

export default function SortFilterDialog({ isShow, column, onApply, onClose }) {
  // Each opening shows the column as it is now: its sort and its current conditions.
  const [order, setOrder] = useCopyOnOpen(isShow, column, () => column?.sorting?.sortOrder ?? 'none');
  const [sortType, setSortType] = useCopyOnOpen(isShow, column, () => column?.sorting?.sortType ?? 'string');
  const [conditions, setConditions] = useCopyOnOpen(isShow, column, () =>
    column?.filters ? column.filters.map((c) => ({ ...c })) : [],
  );

  // The button pressed to add or remove a condition may go with it ("最初の条件を追加" gives
  // way to the list): the focus goes to the new condition's operator, or after a removal to the
  // button that adds one, instead of dropping to the page behind the dialog.
  const conditionsRef = useRef(null);
  const focusNextRef = useRef(null);
  const addCondition = () => {
    setConditions((prev) => {
      focusNextRef.current = { condition: prev.length };
      return [...prev, { operator: '=', value: '' }];
    });
  };
  const changeCondition = (index, change) =>
    setConditions((prev) => prev.map((c, i) => (i === index ? { ...c, ...change } : c)));
  const removeCondition = (index) => {
    focusNextRef.current = { adder: true };
    setConditions((prev) => prev.filter((_, i) => i !== index));
  };
  useEffect(() => {
    const next = focusNextRef.current;
    const body = conditionsRef.current;
    focusNextRef.current = null;
    if (!next || !body) return;
    const target = next.adder
      ? body.querySelector('.add-condition, .add-first-condition')
      : body.querySelectorAll('.filter-condition')[next.condition]?.querySelector('.condition-operator');
    target?.focus();
    // The button that adds the next one stays in view below the new condition, whole.
    body.querySelector('.add-condition')?.scrollIntoView?.({ block: 'nearest' });
  }, [conditions]);

  const apply = () => {
    onApply(order, sortType, conditions);
    onClose();
  };

  return (
    <Modal
      show={isShow}
      onHide={onClose}
      size="lg"
      centered
      scrollable
      backdrop="static"
      className="sort-filter-dialog"
    >
      <Modal.Header closeButton className="bg-light border-0">
        <Modal.Title>
          <FontAwesomeIcon icon={faFilter} className="me-2 text-primary" />
          {`${column?.name ?? ''} - 並べ替え・フィルタ`}
        </Modal.Title>
      </Modal.Header>
      <Modal.Body className="p-4" style={{ background: '#f8f9fa' }}>
        <div className="d-flex gap-4">
          <Card className="h-100 border-0 shadow-sm" style={{ width: 220, flexShrink: 0 }}>
            <Card.Header className="bg-white">
              <FontAwesomeIcon icon={faSort} className="me-2" />
              並べ替え
              {order !== 'none' && (
                <Badge bg={order === 'asc' ? 'success' : 'danger'} className="ms-2 sort-badge">
                  <FontAwesomeIcon icon={order === 'asc' ? faArrowUp : faArrowDown} className="me-1" />
                  {order === 'asc' ? '昇順' : '降順'}
                </Badge>
              )}
            </Card.Header>
            <Card.Body>
              <Form.Label className="small text-nowrap">
                <OrderIcon order={order} />
                順序
              </Form.Label>
              <Form.Select size="sm" className="sort-order" value={order} onChange={(e) => setOrder(e.target.value)}>
                {ORDER_CHOICES.map((o) => (
                  <option key={o.value} value={o.value}>
                    {o.label}
                  </option>
                ))}
              </Form.Select>
              {order !== 'none' && (
                <>
                  <hr />
                  <Form.Label className="small">比較方法</Form.Label>
                  <Form.Select
                    size="sm"
                    className="sort-type"
                    value={sortType}
                    onChange={(e) => setSortType(e.target.value)}
                  >
                    {SORT_TYPES.map((t) => (
                      <option key={t.value} value={t.value}>
                        {t.label}
                      </option>
                    ))}
                  </Form.Select>
                  <Form.Text className="text-muted">データの種類に応じて選択してください</Form.Text>
                </>
              )}
            </Card.Body>
          </Card>
          <Card className="h-100 border-0 shadow-sm flex-grow-1">
            <Card.Header className="bg-white">
              <FontAwesomeIcon icon={faFilter} className="me-2" />
              フィルタ条件
              {conditions.length > 0 && (
                <Badge bg="info" className="ms-2 condition-badge">
                  <FontAwesomeIcon icon={faFilter} className="me-1" />
                  {`${conditions.length}件の条件`}
                </Badge>
              )}
            </Card.Header>
            <Card.Body ref={conditionsRef}>
              {conditions.length === 0 ? (
                <div className="text-center text-muted py-4">
                  <FontAwesomeIcon icon={faFilter} size="2x" style={{ opacity: 0.5 }} />
                  <p className="mt-2">フィルタ条件が設定されていません</p>
                  <Button variant="outline-primary" size="sm" onClick={addCondition} className="add-first-condition">
                    <FontAwesomeIcon icon={faPlus} className="me-1" />
                    最初の条件を追加
                  </Button>
                </div>
              ) : (
                <>
                  {conditions.map((condition, index) => (
                    <ConditionBox
                      // Conditions have no identity of their own; their place is their key.
                      key={index}
                      number={index + 1}
                      condition={condition}
                      onChange={(change) => changeCondition(index, change)}
                      onRemove={() => removeCondition(index)}
                    />
                  ))}
                  <Button variant="outline-info" size="sm" className="w-100 add-condition" onClick={addCondition}>
                    <FontAwesomeIcon icon={faPlus} className="me-1" />
                    条件を追加
                  </Button>
                </>
              )}
            </Card.Body>
          </Card>
        </div>
      </Modal.Body>
      <Modal.Footer>
        <Button variant="outline-secondary" onClick={onClose}>
          キャンセル
        </Button>
        <Button variant="primary" onClick={apply} className="apply-sort-filter">
          <FontAwesomeIcon icon={faCheck} className="me-1" />
          適用
        </Button>
      </Modal.Footer>
    </Modal>
  );
}
