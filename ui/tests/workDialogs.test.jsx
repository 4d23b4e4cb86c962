import { afterEach, describe, expect, it, vi } from 'vitest';
import { click, mount } from './shellDom.js';
import CloseQuestionDialog from '../src/components/App/CloseQuestionDialog.jsx';
import PendingChangesDialog from '../src/components/SheetView/PendingChangesDialog.jsx';

let view;
afterEach(async () => {
  await view?.unmount();
  view = undefined;
  document.body.innerHTML = '';
});

vi.setConfig({ testTimeout: 30000 });

const byTestId = (id) => document.querySelector(`[data-testid="${id}"]`);
const none = { unapplied: [], unsaved: [], exporting: [], consoleRunning: false, consoleOther: false };

describe('CloseQuestionDialog', () => {
  it('names everything that closing the window would lose, as text', async () => {
    const handlers = { onKeep: vi.fn(), onClose: vi.fn(), onWait: vi.fn() };
    const ask = {
      ...none,
      unsaved: ['<b>x</b>.csv'],
      exporting: ['big.csv', ''],
      consoleRunning: true,
      consoleOther: true,
    };
    view = await mount(<CloseQuestionDialog ask={ask} {...handlers} />);
    expect(document.querySelector('.close-unsaved li').textContent).toBe('<b>x</b>.csv');
    expect(document.querySelector('.close-unsaved b')).toBeNull();
    expect([...document.querySelectorAll('.close-exporting li')].map((li) => li.textContent)).toEqual([
      'big.csv',
      '（閉じたシート）',
    ]);
    expect(document.querySelector('.close-console-running')).not.toBeNull();
    expect(document.querySelector('.close-console-other')).not.toBeNull();
    expect(byTestId('close-anyway').textContent).toBe('中止して終了');
    await click(byTestId('close-wait'));
    expect(handlers.onWait).toHaveBeenCalledTimes(1);
    await click(byTestId('close-anyway'));
    expect(handlers.onClose).toHaveBeenCalledTimes(1);
  });

  it.each([
    [
      'the window without exports',
      { ...none, unapplied: ['a.csv'] },
      '終了すると失われる作業があります',
      '破棄して終了',
    ],
    ['one tab', { ...none, sheet: 'a.csv', unsaved: ['a.csv'] }, '閉じると失われる作業があります', '破棄して閉じる'],
  ])('offers no wait for %s', async (_, ask, title, close) => {
    view = await mount(<CloseQuestionDialog ask={ask} onKeep={() => {}} onClose={() => {}} onWait={() => {}} />);
    expect(document.body.textContent).toContain(title);
    expect(byTestId('close-wait')).toBeNull();
    expect(byTestId('close-anyway').textContent).toBe(close);
  });
});

describe('PendingChangesDialog', () => {
  it.each([
    [false, 'pending-discard', 'discard'],
    [true, 'pending-stored', 'discard'],
  ])('before a file is written (%s) the second choice is %s', async (writing, id, choice) => {
    const resolve = vi.fn();
    view = await mount(<PendingChangesDialog ask={{ name: 'a.csv', count: 2, writing, resolve }} />);
    expect(byTestId(writing ? 'pending-discard' : 'pending-stored')).toBeNull();
    await click(byTestId(id));
    expect(resolve).toHaveBeenCalledWith(choice);
    expect(byTestId('pending-apply').textContent).toContain(writing ? '反映してから書き出す' : '反映して続ける');
  });
});
