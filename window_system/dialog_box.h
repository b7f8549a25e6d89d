#pragma once

class QDialog;

// Runs the dialog, built from its form by its own class, as a modal box over its owner until
// EndDialog; gives the result passed to EndDialog. The box has a title bar and nothing else. The
// owner is the active window again afterwards.
int DialogBox(QDialog& dialog);
void EndDialog(QDialog& dialog, int result);

enum BoxCloseButton : bool { WithoutCloseBox = false, WithCloseBox = true };
// A modal box can be neither minimized, which would hide the blocked program with it, nor
// maximized: its title bar holds at most a close box.
void FrameAsModalBox(QDialog& box, BoxCloseButton closeButton);
