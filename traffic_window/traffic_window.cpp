// The main window's side of the traffic window: creating and destroying it, showing and
// hiding it, its opacity trackbar and its signal picture.
#include <string>

#include "app/form1.h"
#include "app/settings_store.h"

namespace korvelin {

// Start-up, right after the main window: the window is created hidden. It is reachable as
// Form2 while its FormCreate runs, as the trackbar's change handler needs it.
void TForm1::CreateForm2() {
    Form2 = std::make_unique<TForm2>(*this);
    if (makeForm2View) form2View_ = makeForm2View(*Form2);
    Form2->FormCreate();
    showDayLine();
}

// Shutdown, before the main window. The window goes even when storing its place failed;
// nothing may write into it afterwards.
void TForm1::DestroyForm2() {
    if (!Form2) return;
    dispatcher.run([this] { Form2->FormDestroy(); });
    lbl6.setText("0");
    form2View_.reset();
    Form2.reset();
}

// "Трафик" and Alt+N. Before the window exists (a hotkey inside the start-up's waits) only
// the mark and the flag change.
void TForm1::N15Click() {
    const bool wanted = !N15.checked();
    N15.setChecked(wanted);
    if (Form2) wanted ? Form2->show() : Form2->hide();
    settingsStore().writeFlag("Traffic", wanted);
}

// Position 0 is opaque, the far end (204) leaves opacity 51; the per-cent text is the
// transparency, rounded to a whole number.
void TForm1::sTrackBar1Change() {
    const int opacity = 255 - sTrackBar1.position();
    if (Form2) Form2->Form2.setOpacity(opacity);
    const int shownPerCent = (opacity * 80 * 2 + 204) / (204 * 2);
    lbl5.setText(std::to_string(100 - shownPerCent) + "%");
}

// START: the window follows the mark of "Трафик"; showing it leaves the focus with the main
// window.
void TForm1::showTrafficWindowForSession() {
    if (!Form2) return;
    if (!N15.checked()) {
        Form2->hide();
        return;
    }
    Form2->show();
    if (Form1.visible()) Form1.requestFocus();
}

void TForm1::setTrafficWindowSignal(const std::string& picture) {
    if (Form2) Form2->Image5.setPicture(picture);
}

} // namespace korvelin
