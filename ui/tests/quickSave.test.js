import { beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('../src/client/index.js', () => ({
  invoke: vi.fn(),
  documentDir: vi.fn(),
  saveDialog: vi.fn(),
}));

const client = await import('../src/client/index.js');
const { exportColumns, quickSave } = await import('../src/lib/quickSave.js');

const sheet = { table: 'Tabc12345', name: 'data.CSV', status: 'loaded' };

describe('quickSave', () => {
  beforeEach(() => {
    vi.clearAllMocks();
    vi.spyOn(console, 'error').mockImplementation(() => {});
    vi.spyOn(console, 'log').mockImplementation(() => {});
    client.invoke.mockImplementation(async (command) =>
      command === 'invoke_info' ? { total: 3, columns: ['col_1', 'col_2', 'col_3'] } : null,
    );
    client.documentDir.mockResolvedValue('/home/u/Documents');
    client.saveDialog.mockResolvedValue('/tmp/out.csv');
  });

  it('writes the whole sheet as UTF-8 with BOM, CR LF and every value quoted', async () => {
    expect(await quickSave(sheet)).toBe('/tmp/out.csv');
    expect(client.invoke).toHaveBeenNthCalledWith(1, 'invoke_info', { table: 'Tabc12345' });
    expect(client.saveDialog).toHaveBeenCalledWith({
      defaultPath: '/home/u/Documents/data.CSV.csv',
      filters: [{ name: 'CSVファイル', extensions: ['csv'] }],
    });
    expect(client.invoke).toHaveBeenNthCalledWith(2, 'invoke_export', {
      filename: '/tmp/out.csv',
      table: 'Tabc12345',
      columns: ['col_1', 'col_2', 'col_3'],
      limit: 1000,
      offset: 0,
      encoding: 'UTF-8',
      lineEnding: '\\r\\n',
      quoteAll: true,
      bom: true,
      all: true,
    });
    expect(console.log).toHaveBeenCalledWith('CSV保存完了:', '/tmp/out.csv');
  });

  it('keeps a name that already ends with .csv', async () => {
    await quickSave({ ...sheet, name: 'sales.csv' });
    expect(client.saveDialog.mock.calls[0][0].defaultPath).toBe('/home/u/Documents/sales.csv');
  });

  it('does nothing without an active sheet', async () => {
    expect(await quickSave(undefined)).toBeNull();
    expect(client.invoke).not.toHaveBeenCalled();
  });

  it('stops when the dialog is cancelled', async () => {
    client.saveDialog.mockResolvedValue(null);
    expect(await quickSave(sheet)).toBeNull();
    expect(client.invoke).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['invoke_info', 'カラム情報取得エラー:'],
    ['documentDir', 'ディレクトリ取得エラー:'],
    ['saveDialog', 'ファイルダイアログエラー:'],
    ['invoke_export', 'CSV保存エラー:'],
  ])('a failure of %s goes to the console as %s', async (step, text) => {
    const failure = new Error('boom');
    if (step === 'documentDir') client.documentDir.mockRejectedValue(failure);
    else if (step === 'saveDialog') client.saveDialog.mockRejectedValue(failure);
    else {
      client.invoke.mockImplementation(async (command) => {
        if (command === step) throw failure;
        return command === 'invoke_info' ? { total: 0, columns: ['col_1'] } : null;
      });
    }
    expect(await quickSave(sheet)).toBeNull();
    expect(console.error).toHaveBeenCalledWith(text, failure);
    expect(console.log).not.toHaveBeenCalled();
  });
});

describe('exportColumns', () => {
  it('leaves out the bookkeeping names and keeps the order', () => {
    expect(exportColumns(['col_2', 'id', 'ordinal', 'col_1', 'ordinal_id', 'deleted_at', 'name'])).toEqual([
      'col_2',
      'col_1',
      'name',
    ]);
    expect(exportColumns(undefined)).toEqual([]);
  });
});
