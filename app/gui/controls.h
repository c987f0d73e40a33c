// The window's own controls, one file each: the Md5 file list, the
// single-line edit, the mode group and the click area, and the QString
// conversions they share.
#ifndef QUORVANE_GUI_CONTROLS_H
#define QUORVANE_GUI_CONTROLS_H

#include "clickarea.h"
#include "edit.h"
#include "filelist.h"
#include "qtext.h"
#include "radiogroup.h"

#endif
