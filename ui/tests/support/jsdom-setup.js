// The test document has no layout, so nothing in it can scroll: the grid library then takes
// the window for the box it scrolls and calls window.scrollTo, which jsdom reports as not
// implemented on every grid built. The window here scrolls nowhere, as jsdom's own scroll
// positions (always 0) already say.
window.scrollTo = () => {};
