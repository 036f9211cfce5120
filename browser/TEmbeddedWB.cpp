/*
 * Passes the parent to QWidget, which deletes this widget with it.
 */
#include "browser/TEmbeddedWB.h"

TEmbeddedWB::TEmbeddedWB(QWidget* parent) : QWidget(parent) {}
