#pragma once
// The one place that knows both windows: it gives the main window the maker
// of its plot window, so that neither window includes the other's header.

class Services;
class TForm1;

// Plot... then opens one plot window, which follows the case the main window
// publishes and hands the start points clicked on the plane and the examples
// chosen in its menu back to it.
void LinkPlotWindow(TForm1& form, Services& services);
