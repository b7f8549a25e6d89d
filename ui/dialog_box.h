#pragma once

class QDialog;

// Runs the dialog, built from its form by its own class, as a modal box over its owner until
// EndDialog; gives the result passed to EndDialog. The owner is the active window again
// afterwards.
int DialogBox(QDialog& dialog);
void EndDialog(QDialog& dialog, int result);
