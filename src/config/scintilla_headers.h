#pragma once
// The editor component's headers use the plain signals/slots keywords, which
// our targets switch off; they are lent to those headers only, and taken back
// afterwards so our own code keeps to Q_SIGNALS/Q_SLOTS.

#ifndef signals
#define signals Q_SIGNALS
#define CORVEXA_LENT_SIGNALS
#endif
#ifndef slots
#define slots Q_SLOTS
#define CORVEXA_LENT_SLOTS
#endif

#include <Qsci/qscilexercustom.h>
#include <Qsci/qsciscintilla.h>

#ifdef CORVEXA_LENT_SIGNALS
#undef signals
#undef CORVEXA_LENT_SIGNALS
#endif
#ifdef CORVEXA_LENT_SLOTS
#undef slots
#undef CORVEXA_LENT_SLOTS
#endif
