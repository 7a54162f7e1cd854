// TCF_Preview7: the window in which a report run shows its result. The report's viewer fills
// it below a toolbar with "&Sair", "&Imprime", the page buttons and page field, and the zoom
// list; a status line runs along the bottom. The report is produced when the page field first
// takes the focus after the window is shown, and shows from its first page on while the rest
// is being produced; Esc or "&Sair" meanwhile cancels the production.
#pragma once

#include <QDialog>

#include <memory>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QToolButton;

namespace kolva::report {
class Document;
class Report;
class ThumbnailView;
class Viewer;
} // namespace kolva::report

namespace kolva::forms {

class TNumEdit;

class TCF_Preview7 : public QDialog
{
    Q_OBJECT

public:
    explicit TCF_Preview7(QWidget *parent = nullptr);
    ~TCF_Preview7() override;

    // Gives the viewer the report and shows the window modally, maximised; returns when the
    // user closes it. Neither prints nor releases anything: the caller owns the window. The
    // report's "showThumbnails" property (true) puts page thumbnails beside the viewer; the
    // print dialog offers defaultPdfFile() when the report names no file of its own.
    void Execute(report::Report *report);
    // The same for pages already made (an opened report archive): shown, searched and printed
    // as they are, never produced again.
    void Execute(std::shared_ptr<report::Document> pages);

    // Page thumbnails beside the viewer.
    void setShowThumbnails(bool show);
    bool showThumbnails() const;

    // The report has been produced into the viewer since the window was last shown.
    bool executed() const { return m_executed; }

    // The zoom list's items, in order.
    static QStringList zoomItems();

    // Handlers, as the window's components and menu are bound to them.
    void FormShow();
    void B_SairClick();
    void B_ImprimeClick();
    void SpeedButton3Click();
    void SpeedButton4Click();
    void SpeedButton5Click();
    void SpeedButton6Click();
    void NumEdit1Enter();
    void NumEdit1Exit();
    void NumEdit1KeyDown(int key, Qt::KeyboardModifiers modifiers);
    void AdrockComboBox1Change();
    void ppViewer1PageChange();
    void ppViewer1StatusChange();
    void Imprime1Click();
    void Irparapgina1Click();
    void Zoom1Click();
    void Sair1Click();
    void Localizar1Click();
    void LocalizarProxima1Click();

    QFrame *const ToolBar1;
    QToolButton *const B_Sair;
    QToolButton *const B_Imprime;
    QWidget *const ToolButton7;
    QWidget *const Panel4;
    QFrame *const Panel2;
    QLabel *const Label2;
    QToolButton *const SpeedButton3;
    QToolButton *const SpeedButton4;
    TNumEdit *const NumEdit1;
    QToolButton *const SpeedButton5;
    QToolButton *const SpeedButton6;
    QFrame *const Panel3;
    QLabel *const Label3;
    QComboBox *const AdrockComboBox1;
    report::ThumbnailView *const Thumbnails;
    report::Viewer *const ppViewer1;
    QFrame *const Panel1;
    QLabel *const L_Status;
    QMenu *const PopupMenu1;
    QAction *Imprime1 = nullptr;
    QAction *Irparapgina1 = nullptr;
    QAction *Zoom1 = nullptr;
    QAction *Localizar1 = nullptr;
    QAction *LocalizarProxima1 = nullptr;
    QAction *Sair1 = nullptr;

    // Finds a text across the pages and shows the first hit from the current page on;
    // returns how many there are. The text last looked for is offered again.
    int localiza(const QString &text);

public Q_SLOTS:
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void connectHandlers();
    void irParaPagina(int page);
    void produce();

    bool m_executed = false;
    bool m_productionQueued = false;
    QString m_lastSearch;
};

// The preview window of the report being shown (null when none).
extern TCF_Preview7 *CF_Preview7;

// The file the print dialog offers for output to PDF: "Report.pdf" in the user's documents.
QString defaultPdfFile();
// The file the print dialog offers for the report archive: "ReportArchive.raf" there too.
QString defaultArchiveFile();

// Opens a report archive in a preview window, modally; a file that cannot be read ends in the
// error box with the loader's message. Returns false then.
bool AbreArquivoRelatorio(const QString &fileName, QWidget *parent = nullptr);

} // namespace kolva::forms
