// The two typed columns that stand beside every text column of a sheet table: its number and
// its date. Every place that names them (sorts and filters, edit statements, the settings
// dialog) takes the names from here.

export function realColumn(origin) {
  return `${origin}_real`;
}

export function dateColumn(origin) {
  return `${origin}_date`;
}
