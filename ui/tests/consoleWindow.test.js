import { beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('../src/client/index.js', () => ({
  getAllWindows: vi.fn(),
  focusWindow: vi.fn(),
  getVersion: vi.fn(),
  createWindow: vi.fn(),
}));

const client = await import('../src/client/index.js');
const { openSqlConsole, consoleTitle } = await import('../src/lib/consoleWindow.js');

describe('opening the console window', () => {
  beforeEach(() => {
    vi.resetAllMocks();
    client.focusWindow.mockResolvedValue(undefined);
    client.createWindow.mockResolvedValue(undefined);
    client.getVersion.mockResolvedValue('0.7.0');
  });

  it('creates the window when none is open', async () => {
    client.getAllWindows.mockResolvedValue([{ label: 'main' }]);
    await expect(openSqlConsole()).resolves.toBe('created');
    expect(client.createWindow).toHaveBeenCalledWith('editor-sql', {
      url: '/editor/sql',
      title: 'Gridlark v0.7.0 - SQL Editor',
      width: 800,
      height: 480,
    });
    expect(client.focusWindow).not.toHaveBeenCalled();
  });

  it('focuses the open console instead of making a second one', async () => {
    client.getAllWindows.mockResolvedValue([{ label: 'main' }, { label: 'editor-sql' }]);
    await expect(openSqlConsole()).resolves.toBe('focused');
    expect(client.focusWindow).toHaveBeenCalledWith('editor-sql');
    expect(client.createWindow).not.toHaveBeenCalled();
    expect(client.getVersion).not.toHaveBeenCalled();
  });

  it.each([
    ['the window list', () => client.getAllWindows.mockRejectedValue('denied')],
    [
      'the version',
      () => {
        client.getAllWindows.mockResolvedValue([]);
        client.getVersion.mockRejectedValue('denied');
      },
    ],
    [
      'the creation',
      () => {
        client.getAllWindows.mockResolvedValue([]);
        client.createWindow.mockRejectedValue('denied');
      },
    ],
    [
      'the focus',
      () => {
        client.getAllWindows.mockResolvedValue([{ label: 'editor-sql' }]);
        client.focusWindow.mockRejectedValue('denied');
      },
    ],
  ])('a failure of %s is swallowed', async (_name, arrange) => {
    arrange();
    await expect(openSqlConsole()).resolves.toBe('failed');
  });

  it('titles the window with the version', () => {
    expect(consoleTitle('1.2.3')).toBe('Gridlark v1.2.3 - SQL Editor');
  });
});
