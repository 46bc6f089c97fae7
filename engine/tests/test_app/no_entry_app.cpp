// An application library without the entry point.
#include <QtCore/qglobal.h>

extern "C" Q_DECL_EXPORT int vantorel_not_the_entry_point() { return 42; }
