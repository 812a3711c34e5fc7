// Program code gone astray, for the include check to find: the last three includes are wrong.
#include <vcl/Forms.h>
#include <vector>
#include "Unit.h"
#include <xcb/xproto.h>
#include "../../support/Process.h"
#include <QWidget>
