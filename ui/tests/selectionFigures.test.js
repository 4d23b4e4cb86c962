import { describe, expect, it } from 'vitest';
import { formatFigure, selectionFigures, selectionTexts } from '../src/lib/selectionFigures.js';

const texts = (selected) => selectionTexts(selected, 'en-US');

describe('selection figures', () => {
  it('divides the sum by every selected cell, numeric or not', () => {
    expect(texts(['1', 'abc', '3'])).toEqual({ average: '1.33', count: 3, sum: '4' });
  });

  it('counts empty cells as 0', () => {
    expect(texts(['', null, ''])).toEqual({ average: '0', count: 3, sum: '0' });
  });

  it('shows only the count when no value is a number', () => {
    expect(texts(['abc', 'def'])).toEqual({ average: null, count: 2, sum: null });
  });

  it('shows nothing when nothing is selected', () => {
    expect(texts([])).toEqual({ average: null, count: null, sum: null });
    expect(texts(undefined)).toEqual({ average: null, count: null, sum: null });
  });

  it.each([
    [' 12 ', 12],
    ['1e3', 1000],
    ['0x10', 16],
    ['-2.5', -2.5],
    ['.5', 0.5],
  ])('reads %j as %d', (text, value) => {
    expect(selectionFigures([text]).sum).toBe(value);
  });

  it.each([['1,234'], ['12px'], ['abc']])('skips %j as no number', (text) => {
    expect(selectionFigures([text, '1'])).toEqual({ count: 2, sum: 1, average: 0.5 });
  });
});

describe('formatFigure', () => {
  it.each([
    [1234567, '1,234,567'],
    [1234.5, '1,234.50'],
    [0, '0'],
    [-3, '-3'],
    [2 / 3, '0.67'],
    [0.125, '0.13'],
    [-0.125, '-0.13'],
    [1.999, '2.00'],
    [-1234.567, '-1,234.57'],
  ])('%d is written %j', (value, text) => {
    expect(formatFigure(value, 'en-US')).toBe(text);
  });

  it('follows the locale', () => {
    expect(formatFigure(1234.5, 'de-DE')).toBe('1.234,50');
  });
});
