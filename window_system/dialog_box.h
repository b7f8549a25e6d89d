#pragma once

class QDialog;

namespace quavermill {

// Runs the dialog, built from its form by its own class, as a modal box over its owner until
// EndDialog; gives the result passed to EndDialog. The box has a title bar and nothing else. The
// owner is the active window again afterwards.
int DialogBox(QDialog& dialog);
void EndDialog(QDialog& dialog, int result);

// Places a box whose form is a dialog template, given in dialog units of the box's font: the
// form's size is the box's client area, each control's geometry its place, and the dynamic
// property "templatePosition" where the client area lies from the top left of the owner's client
// area. A control that shows a picture (an icon) keeps the picture's own size from the top left
// of its place. Each control's id is its dynamic property "controlId", the one CreateControl sets,
// so that GetDlgItem finds it.
void LayOutFromTemplate(QDialog& box);

enum BoxCloseButton : bool { WithoutCloseBox = false, WithCloseBox = true };
// A modal box can be neither minimized, which would hide the blocked program with it, nor
// maximized: its title bar holds at most a close box.
void FrameAsModalBox(QDialog& box, BoxCloseButton closeButton);

}  // namespace quavermill
