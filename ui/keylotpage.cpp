/*
 * Lets the operator load a CSV of transponder codes into the shared keylot upload from the page
 * context, then start it. The page is only a view of that upload: each edit of datalot3 is passed
 * to setKeylot, and each changed signal of the upload runs showUpload, which copies the list,
 * count, status, upload-button visibility and keylot back into the widgets. Button handlers run
 * through guard, so a std::exception they throw goes to the context's exception display instead of
 * leaving the slot. The lot edit is normalised when the focus leaves it and before an upload
 * starts.
 */
#include "ui/keylotpage.h"

#include "transfer/keylotupload.h"
#include "transfer/textlines.h"
#include "ui/modal.h"
#include "ui/pagesupport.h"
#include "ui_keylotpage.h"

#include <QFileDialog>
#include <QFocusEvent>

#include <exception>

using namespace px708::pages;

namespace {

// The lines listed by name when a file has refused lines; the rest are counted.
constexpr qsizetype kRefusedLinesListed = 10;

// What the operator is told of the lines an import left out.
QString refusedLinesText(const QList<px708::RefusedLine>& refused) {
    // The wording follows the count: 1 refused line gives the singular sentence, 3 give "3 lines
    // of the file are not transponder codes … were left out:".
    QString text = refused.size() == 1
                       ? QStringLiteral("1 line of the file is not a transponder code of ten "
                                        "hexadecimal digits and was left out:")
                       : QStringLiteral("%1 lines of the file are not transponder codes of ten "
                                        "hexadecimal digits and were left out:")
                             .arg(refused.size());
    // At most the first kRefusedLinesListed lines get their own line. With 14 refused, entries 0
    // to 9 are listed and "and 4 more" follows.
    for (qsizetype i = 0; i < refused.size() && i < kRefusedLinesListed; ++i)
        text += QStringLiteral("\nline %1: %2")
                    .arg(refused[i].number)
                    .arg(px708::printableText(refused[i].text));
    if (refused.size() > kRefusedLinesListed)
        text += QStringLiteral("\nand %1 more").arg(refused.size() - kRefusedLinesListed);
    return text;
}

// Sets both WindowText, used by labels, and Text, used by an edit's contents, so the same helper
// serves labels and line edits. A pixelSize of 0 keeps the widget's font size.
void paintRed(QWidget* w, bool bold, int pixelSize = 0) {
    QPalette palette = w->palette();
    palette.setColor(QPalette::WindowText, Qt::red);
    palette.setColor(QPalette::Text, Qt::red);
    w->setPalette(palette);
    QFont font = w->font();
    font.setBold(bold);
    if (pixelSize > 0)
        font.setPixelSize(pixelSize);
    w->setFont(font);
}

} // namespace

TKeylotPage::TKeylotPage(PageContext& ctx, QWidget* parent)
    : QWidget(parent), ctx_(ctx), ui(std::make_unique<Ui::TKeylotPage>()) {
    ui->setupUi(this);
    paintRed(ui->datalot3, true, 16);
    paintRed(ui->Label51, false);
    paintRed(ui->Label52, true);
    forceUpperCase(ui->datalot3);
    // Lets eventFilter see datalot3 lose the focus, so the lot number can be normalised then.
    ui->datalot3->installEventFilter(this);

    // Each click runs its handler through guard.
    const auto on = [this](QAbstractButton* button, void (TKeylotPage::*handler)()) {
        connect(button, &QAbstractButton::clicked, this, [this, handler] { guard(handler); });
    };
    on(ui->Button68, &TKeylotPage::Button68Click);
    on(ui->Button69, &TKeylotPage::Button69Click);
    on(ui->Button70, &TKeylotPage::Button70Click);
    on(ui->Button71, &TKeylotPage::Button71Click);

    px708::KeylotUpload& upload = *ctx_.keylotUpload;
    // The edit's text as it stands, not the signal's: the upper-case rule may have changed it
    // again before this connection runs.
    connect(ui->datalot3, &QLineEdit::textChanged, this,
            [this, &upload] { upload.setKeylot(ui->datalot3->text()); });
    // The upload's changes reach the widgets only through showUpload.
    connect(&upload, &px708::KeylotUpload::changed, this, [this] { showUpload(); });
    // Syncs once at construction: the upload takes the edit's current text, and the widgets show
    // the upload's state without waiting for a changed signal.
    upload.setKeylot(ui->datalot3->text());
    showUpload();
}

TKeylotPage::~TKeylotPage() = default;

void TKeylotPage::guard(void (TKeylotPage::*handler)()) {
    try {
        (this->*handler)();
    } catch (const std::exception& e) {
        if (ctx_.showException)
            ctx_.showException(e);
    }
}

void TKeylotPage::showUpload() {
    const px708::KeylotUpload& upload = *ctx_.keylotUpload;
    // The list is put in again only when it changed, so the operator's place in it stays.
    if (upload.list() != shownList_) {
        shownList_ = upload.list();
        ui->Memocsv->setPlainText(shownList_.join(QLatin1Char('\n')));
    }
    ui->Label51->setText(upload.countText());
    ui->Label52->setText(upload.status());
    ui->Button70->setVisible(upload.uploadOffered());
    // The comparison stops a loop: setText fires textChanged, which calls setKeylot, which may
    // emit changed again.
    if (ui->datalot3->text() != upload.keylot())
        ui->datalot3->setText(upload.keylot());
}

void TKeylotPage::Button68Click() {
    QFileDialog Open1(window(), QStringLiteral("Open"), QString(),
                      QStringLiteral("CSV files (*.csv *.CSV)"));
    Open1.setObjectName(QStringLiteral("Open1"));
    Open1.setAcceptMode(QFileDialog::AcceptOpen);
    Open1.setFileMode(QFileDialog::ExistingFile);
    Open1.setOption(QFileDialog::DontUseNativeDialog);
    px708::KeylotUpload& upload = *ctx_.keylotUpload;
    // A file counts as chosen only when the dialog was accepted and returned at least one path.
    const bool chosen =
        px708::runModal(Open1) == QDialog::Accepted && !Open1.selectedFiles().isEmpty();
    if (chosen) {
        setWaitCursor(ctx_);
        try {
            upload.importFile(Open1.selectedFiles().constFirst());
        } catch (...) {
            // A file that cannot be read ends the import with its error; the labels and the
            // upload button stay as they were.
            restoreCursor(ctx_);
            throw;
        }
    }
    // Reached after a successful import and also after a cancelled dialog. importFinished runs in
    // both cases.
    restoreCursor(ctx_);
    upload.importFinished();
    // Refused lines are reported only for a file actually imported in this call.
    if (chosen && !upload.refusedLines().isEmpty())
        messageBox(ctx_, refusedLinesText(upload.refusedLines()));
}

void TKeylotPage::Button69Click() {
    ctx_.keylotUpload->clear();
    ui->Button71->hide();
}

// Normalises the keylot edit as leaving it would, so the upload starts with the normalised text.
void TKeylotPage::Button70Click() {
    datalot3Exit();
    ctx_.keylotUpload->start();
}

void TKeylotPage::Button71Click() {
    ctx_.keylotUpload->xyz();
}

void TKeylotPage::datalot3Exit() {
    normaliseLotNumber(ui->datalot3);
}

bool TKeylotPage::eventFilter(QObject* watched, QEvent* event) {
    // Only a focus-out of datalot3 for which isFocusMove holds triggers normalisation. The event
    // is always passed on to QWidget.
    if (watched == ui->datalot3 && event->type() == QEvent::FocusOut && isFocusMove(event))
        guard(&TKeylotPage::datalot3Exit);
    return QWidget::eventFilter(watched, event);
}
