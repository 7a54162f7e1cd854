// The spooler on Windows. Pages go to the printer through the system's own print path (Qt's
// Windows print engine on the printer's driver), which every Windows printer takes; the queue is
// checked with the spooler first, and a job that fails half-way is aborted, so nothing half
// printed is left.

#include "devices/spooler.h"

#include "report/painting.h"
#include "report/pdfwriter.h"

#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include <windows.h>

#include <vector>

namespace kolva::report {

namespace {

// Windows allocates the text, so it must go back through LocalFree. The text ends in a line break,
// hence the trim. A code Windows has no text for, say 99999, gives "erro 99999 do Windows".
QString systemReason(DWORD code)
{
    wchar_t *buffer = nullptr;
    const DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                            | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    QString reason = length ? QString::fromWCharArray(buffer, int(length)).trimmed()
                            : QStringLiteral("erro %1 do Windows").arg(code);
    LocalFree(buffer);
    return reason;
}

// `text` comes without its final stop, which is added here, after the reason in parentheses if
// there is one.
QString withReason(const QString &text, const QString &reason)
{
    return reason.isEmpty() ? text + u'.' : QStringLiteral("%1 (%2).").arg(text, reason);
}

// An open handle on a printer of the spooler.
class PrinterHandle
{
public:
    // Does not throw: a failed open leaves a null handle and keeps the error code, which
    // checkQueue turns into a PrintError.
    explicit PrinterHandle(const QString &name)
    {
        // OpenPrinterW wants a writable string, so the name is copied into one.
        std::wstring wide = name.toStdWString();
        if (!OpenPrinterW(wide.data(), &m_handle, nullptr)) {
            m_handle = nullptr;
            m_error = GetLastError();
        }
    }
    ~PrinterHandle()
    {
        if (m_handle)
            ClosePrinter(m_handle);
    }
    // A copy would close the same handle twice.
    PrinterHandle(const PrinterHandle &) = delete;
    PrinterHandle &operator=(const PrinterHandle &) = delete;

    HANDLE get() const { return m_handle; }
    DWORD error() const { return m_error; }

    // The printer's status bits (PRINTER_STATUS_*), 0 when the spooler does not say.
    DWORD status() const
    {
        DWORD needed = 0;
        // Called first without a buffer, only to learn how many bytes are needed; this call is
        // expected to fail. The second call fills a buffer of that size.
        GetPrinterW(m_handle, 2, nullptr, 0, &needed);
        if (needed == 0)
            return 0;
        std::vector<BYTE> buffer(needed);
        if (!GetPrinterW(m_handle, 2, buffer.data(), needed, &needed))
            return 0;
        // The structure lies inside `buffer`, so only the status value is taken out before the
        // buffer goes.
        return reinterpret_cast<const PRINTER_INFO_2W *>(buffer.data())->Status;
    }

    // The newest job of this printer whose document is `document`, 0 when the spooler lists none.
    int jobOf(const QString &document) const
    {
        DWORD needed = 0, count = 0;
        // The same two steps as in status(): size first, then data. The list starts at position 0
        // and is capped at 0xFFFF jobs.
        EnumJobsW(m_handle, 0, 0xFFFF, 1, nullptr, 0, &needed, &count);
        if (needed == 0)
            return 0;
        std::vector<BYTE> buffer(needed);
        if (!EnumJobsW(m_handle, 0, 0xFFFF, 1, buffer.data(), needed, &needed, &count))
            return 0;
        const auto *jobs = reinterpret_cast<const JOB_INFO_1W *>(buffer.data());
        int job = 0;
        for (DWORD i = 0; i < count; ++i) {
            // Titles need not be unique, so the highest id is taken as the newest: of jobs 12 and
            // 15 with the same title, 15 is returned. The document name can be null and is tested
            // before use.
            if (jobs[i].pDocument && QString::fromWCharArray(jobs[i].pDocument) == document)
                job = qMax(job, int(jobs[i].JobId));
        }
        return job;
    }

private:
    HANDLE m_handle = nullptr;
    DWORD m_error = 0;
};

PrinterQueue checkQueue(const PrinterHandle &handle, const QString &name)
{
    // This has to come first, since status() below needs an open handle.
    if (!handle.get()) {
        throw PrintError(withReason(
            QStringLiteral("A impressora \"%1\" não existe no spooler do Windows: nada foi impresso").arg(name),
            handle.error() == ERROR_INVALID_PRINTER_NAME ? QString() : systemReason(handle.error())));
    }
    PrinterQueue queue;
    queue.name = name;
    const DWORD status = handle.status();
    // Pausing is only noted and does not stop the print. A status of 0, which also stands for
    // "unknown", passes the check as well.
    queue.paused = status & PRINTER_STATUS_PAUSED;
    if (status & (PRINTER_STATUS_PENDING_DELETION | PRINTER_STATUS_NOT_AVAILABLE))
        throw PrintError(QStringLiteral("A impressora \"%1\" não está aceitando trabalhos: nada foi impresso.").arg(name));
    return queue;
}

QPrinter::DuplexMode duplexOf(Sides sides)
{
    switch (sides) {
    case Sides::OneSided: return QPrinter::DuplexNone;
    case Sides::TwoSidedLongEdge: return QPrinter::DuplexLongSide;
    case Sides::TwoSidedShortEdge: return QPrinter::DuplexShortSide;
    case Sides::Auto: break;
    }
    return QPrinter::DuplexAuto;
}

QString queueName(const QString &name)
{
    // The default printer is looked up only when no name was given, so the functions below work
    // with a real name from here on.
    if (!name.isEmpty())
        return name;
    const QString standard = QPrinterInfo::defaultPrinterName();
    if (standard.isEmpty())
        throw PrintError(QStringLiteral("Nenhuma impressora padrão está definida no Windows: nada foi impresso."));
    return standard;
}

} // namespace

PrinterQueue printerQueue(const QString &name)
{
    const QString wanted = queueName(name);
    const PrinterHandle handle(wanted);
    return checkQueue(handle, wanted);
}

int printToQueue(const Document &document, const QString &name, const JobOptions &options,
                 const QList<int> &pages)
{
    // The queue is checked before Qt is involved, so a missing or refusing printer is reported
    // before any job is started.
    const QString wanted = queueName(name);
    const PrinterHandle handle(wanted);
    const PrinterQueue queue = checkQueue(handle, wanted);
    const QString title = options.title.isEmpty() ? QStringLiteral("Kolva Relatórios") : options.title;

    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(queue.name);
    // Qt marks the printer as invalid when it cannot use the name it was given.
    if (!printer.isValid())
        throw PrintError(QStringLiteral("A impressora \"%1\" não pode ser usada pelo Windows: nada foi impresso.")
                             .arg(queue.name));
    printer.setDocName(title);
    // Puts the origin at the paper's edge instead of at the driver's printable area. This and the
    // settings below must be in place before the painter begins.
    printer.setFullPage(true);
    printer.setPageLayout(fullPageLayout(document));
    // Counts below 1 are raised to 1.
    printer.setCopyCount(qMax(1, options.copies));
    printer.setCollateCopies(options.collate);
    printer.setDuplex(duplexOf(options.sides));

    QPainter painter;
    if (!painter.begin(&printer))
        throw PrintError(withReason(
            QStringLiteral("O spooler do Windows recusou o trabalho para a impressora \"%1\": nada foi impresso")
                .arg(queue.name),
            systemReason(GetLastError())));
    // Looked up only now, because begin() is what starts the job. The title is the only link to
    // it, so it must be the same text given to setDocName; the id is 0 if no such job is listed.
    const int job = handle.jobOf(title);
    // Dots per inch to dots per millimetre: 600 dpi gives about 23.6.
    const double pixelsPerMm = printer.resolution() / 25.4;
    const QList<int> chosen = pages.isEmpty() ? allPages(document) : pages;
    bool first = true;
    for (int page : chosen) {
        // begin() has already opened the first page, so newPage() is called only between pages:
        // three pages need two calls.
        if (!first && !printer.newPage()) {
            // The abort must come before end(), which would otherwise finish the job normally.
            printer.abort();
            painter.end();
            throw PrintError(QStringLiteral("O envio do relatório à impressora \"%1\" falhou e o trabalho foi "
                                            "cancelado: nada foi impresso.")
                                 .arg(queue.name));
        }
        first = false;
        paintPage(painter, document, page, pixelsPerMm);
    }
    // The job is completed by end(), so a failure may show up only here, after all the pages were
    // painted.
    if (!painter.end() || printer.printerState() == QPrinter::Error)
        throw PrintError(QStringLiteral("O envio do relatório à impressora \"%1\" falhou: o spooler do Windows "
                                        "não aceitou o trabalho inteiro.")
                             .arg(queue.name));
    return job;
}

} // namespace kolva::report
