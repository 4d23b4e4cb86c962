import { beforeEach, describe, expect, it, vi } from 'vitest';

vi.mock('../src/client/index.js', () => ({
  invoke: vi.fn(),
  documentDir: vi.fn(),
  saveDialog: vi.fn(),
}));

const client = await import('../src/client/index.js');
const { switchStorage } = await import('../src/lib/storageSwitch.js');

describe('switchStorage', () => {
  beforeEach(() => {
    vi.clearAllMocks();
    vi.spyOn(console, 'error').mockImplementation(() => {});
    client.invoke.mockResolvedValue(null);
    client.documentDir.mockResolvedValue('/home/u/Documents');
    client.saveDialog.mockResolvedValue('/tmp/work.sqlite');
  });

  it('moves to the file chosen in the save dialog', async () => {
    expect(await switchStorage(true)).toBe(true);
    expect(client.saveDialog).toHaveBeenCalledWith({
      defaultPath: '/home/u/Documents',
      filters: [{ name: 'SQLiteファイル', extensions: ['sqlite'] }],
    });
    expect(client.invoke).toHaveBeenCalledWith('invoke_to_file_base', { file: '/tmp/work.sqlite' });
  });

  it('moves back to memory without arguments', async () => {
    expect(await switchStorage(false)).toBe(false);
    expect(client.invoke).toHaveBeenCalledWith('invoke_to_memory_base');
    expect(client.saveDialog).not.toHaveBeenCalled();
  });

  it.each([
    ['a cancelled dialog', () => client.saveDialog.mockResolvedValue(null), true, 0],
    ['a failed folder lookup', () => client.documentDir.mockRejectedValue(new Error('x')), true, 1],
    ['a failed dialog', () => client.saveDialog.mockRejectedValue(new Error('x')), true, 1],
    ['a refused switch to the file', () => client.invoke.mockRejectedValue('disk full'), true, 1],
    ['a refused switch to memory', () => client.invoke.mockRejectedValue('busy'), false, 1],
  ])('leaves the mode unchanged after %s', async (_, arrange, toFile, errors) => {
    arrange();
    expect(await switchStorage(toFile)).toBeNull();
    expect(console.error).toHaveBeenCalledTimes(errors);
  });
});
