// The spooler on Linux: CUPS, through libcups. Jobs are PDF documents written by this engine, sent
// as one job each, so the spooler's answer is the job's fate.

#include "devices/spooler.h"

#include "report/pdfwriter.h"

#include <cups/cups.h>

#include <cerrno>
#include <cstring>

namespace kolva::report {

namespace {

// libcups keeps just the latest error, so this must be read before another libcups call replaces
// it.
QString cupsReason()
{
    return QString::fromUtf8(cupsLastErrorString());
}

// Expects `text` without its final stop, which is added here: "X" alone gives "X.", and "X" with
// reason "Y" gives "X (Y).".
QString withReason(const QString &text, const QString &reason)
{
    return reason.isEmpty() ? text + u'.' : QStringLiteral("%1 (%2).").arg(text, reason);
}

// One connection to the spooler for a check or a job; closed when done.
class Spooler
{
public:
    Spooler()
    {
        const char *server = cupsServer();
        m_server = QString::fromUtf8(server);
        auto notAnswering = [this](const QString &reason) {
            return PrintError(withReason(
                QStringLiteral("O serviço de impressão (CUPS) não responde em %1: nada foi impresso").arg(m_server),
                reason));
        };
        // Made first, then connected: the connection's own error is the system's reason.
        m_http = httpConnect2(server, ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, 0, nullptr);
        if (!m_http)
            throw notAnswering(cupsReason());
        // The attempt is given 30000 ms, that is 30 seconds; any result but 0 is a failure to
        // connect.
        if (httpReconnect2(m_http, 30000, nullptr) != 0) {
            const int code = httpError(m_http);
            const QString reason = code ? QString::fromLocal8Bit(strerror(code)) : cupsReason();
            // The destructor does not run for an object whose constructor throws, so the
            // connection is closed here, after its error code has been read.
            httpClose(m_http);
            throw notAnswering(reason);
        }
    }
    ~Spooler() { httpClose(m_http); }
    // A copy would close the same connection a second time.
    Spooler(const Spooler &) = delete;
    Spooler &operator=(const Spooler &) = delete;

    http_t *http() const { return m_http; }
    QString server() const { return m_server; }

private:
    http_t *m_http = nullptr;
    QString m_server;
};

// The spooler's words about a queue's state (why it refuses jobs or was stopped), when it has
// some.
QString stateMessage(const Spooler &spooler, const char *uri)
{
    // A queue without a known address gives an empty message, and no request is sent.
    if (!uri)
        return {};
    ipp_t *request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr,
                 "printer-state-message");
    ipp_t *response = cupsDoRequest(spooler.http(), request, "/"); // takes the request
    // A failed request may leave the response null. Both the look-up and ippDelete accept that,
    // and the message then stays empty.
    QString message;
    if (ipp_attribute_t *attribute = ippFindAttribute(response, "printer-state-message", IPP_TAG_TEXT))
        message = QString::fromUtf8(ippGetString(attribute, 0, nullptr));
    ippDelete(response);
    return message.trimmed();
}

PrinterQueue findQueue(const Spooler &spooler, const QString &name)
{
    // The part from the slash on is dropped: "laser/rascunho" looks up "laser". An empty name
    // becomes a null pointer below, which asks libcups for the default printer.
    const QByteArray wanted = name.section(u'/', 0, 0).toUtf8(); // a queue, not an instance
    cups_dest_t *dest = cupsGetNamedDest(spooler.http(), wanted.isEmpty() ? nullptr : wanted.constData(), nullptr);
    if (!dest) {
        // Status and reason are both taken at once, before any other libcups call can overwrite
        // them.
        const ipp_status_t status = cupsLastError();
        const QString reason = cupsReason();
        // A null result has several causes. A spooler that went away is told apart first, so that
        // it is not reported as a missing printer or a missing default.
        if (status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE || status == IPP_STATUS_ERROR_INTERNAL)
            throw PrintError(withReason(
                QStringLiteral("O serviço de impressão (CUPS) não responde em %1: nada foi impresso")
                    .arg(spooler.server()),
                reason));
        if (wanted.isEmpty())
            throw PrintError(QStringLiteral(
                "Nenhuma impressora padrão está definida no serviço de impressão (CUPS): nada foi impresso."));
        // For "not found" the sentence already says it all, so the system's reason is added only
        // for other statuses.
        throw PrintError(withReason(
            QStringLiteral("A impressora \"%1\" não existe no serviço de impressão (CUPS): nada foi impresso")
                .arg(name),
            status == IPP_STATUS_ERROR_NOT_FOUND ? QString() : reason));
    }
    PrinterQueue queue;
    queue.name = QString::fromUtf8(dest->name);
    auto option = [&](const char *key) {
        // A missing option comes back as null and turns into an empty string, which the
        // comparisons below can take.
        return QString::fromUtf8(cupsGetOption(key, dest->num_options, dest->options));
    };
    // Only an explicit "false" counts as refusing; a queue that does not report the attribute is
    // taken as accepting.
    const bool accepting = option("printer-is-accepting-jobs") != QLatin1String("false");
    // In IPP, printer-state 5 means stopped. Such a queue is still returned, since it holds jobs
    // until it is started again.
    queue.paused = option("printer-state") == QLatin1String("5");
    // The extra request is made only when there is something to explain. It must come before
    // cupsFreeDests, because the address points into `dest`.
    if (!accepting || queue.paused)
        queue.stateMessage = stateMessage(spooler, cupsGetOption("printer-uri-supported", dest->num_options, dest->options));
    // Freed before the throw below, so neither way out leaks it; the name and message in `queue`
    // are copies by now.
    cupsFreeDests(1, dest);
    if (!accepting)
        throw PrintError(withReason(
            QStringLiteral("A impressora \"%1\" não está aceitando trabalhos: nada foi impresso").arg(queue.name),
            queue.stateMessage));
    return queue;
}

} // namespace

PrinterQueue printerQueue(const QString &name)
{
    const Spooler spooler;
    return findQueue(spooler, name);
}

int printToQueue(const Document &document, const QString &queueName, const JobOptions &options,
                 const QList<int> &pages)
{
    // The PDF is made before the spooler is contacted, so pages that cannot be produced fail
    // without a connection or a job.
    const QByteArray data = pdfBytes(document, pages.isEmpty() ? allPages(document) : pages, options.title);
    if (data.isEmpty())
        throw PrintError(QStringLiteral("Não foi possível preparar as páginas para a impressora \"%1\".").arg(queueName));

    const Spooler spooler;
    const PrinterQueue queue = findQueue(spooler, queueName);
    const QByteArray name = queue.name.toUtf8();
    const QByteArray title = (options.title.isEmpty() ? QStringLiteral("Kolva Relatórios") : options.title).toUtf8();

    // cupsAddOption may move the array and returns the new count, so each call has to update both
    // `count` and `list`.
    int count = 0;
    cups_option_t *list = nullptr;
    auto add = [&](const char *key, const QByteArray &value) {
        count = cupsAddOption(key, value.constData(), count, &list);
    };
    // Landscape pages are turned onto the sheet by the spooler's own filters: the paper is
    // named, the orientation is the document's.
    add("media", options.paper.key().toUtf8());
    // Collation matters only with several copies: 3 collated copies send copies=3 and the collated
    // keyword, while 1 copy sends neither option.
    if (options.copies > 1) {
        add("copies", QByteArray::number(options.copies));
        add("multiple-document-handling", options.collate ? "separate-documents-collated-copies"
                                                          : "separate-documents-uncollated-copies");
    }
    switch (options.sides) {
    case Sides::OneSided: add("sides", "one-sided"); break;
    case Sides::TwoSidedLongEdge: add("sides", "two-sided-long-edge"); break;
    case Sides::TwoSidedShortEdge: add("sides", "two-sided-short-edge"); break;
    // With no "sides" option in the job, the queue's own default decides.
    case Sides::Auto: break;
    }

    // This only opens the job; the pages follow below. The options are no longer needed after it,
    // so they are freed before the result is checked.
    const int job = cupsCreateJob(spooler.http(), name.constData(), title.constData(), count, list);
    cupsFreeOptions(count, list);
    if (job <= 0)
        throw PrintError(withReason(
            QStringLiteral("O serviço de impressão recusou o trabalho para a impressora \"%1\": nada foi impresso")
                .arg(queue.name),
            cupsReason()));

    // From here on a failure cancels the job: nothing half sent is left in the queue.
    auto abandon = [&] {
        // The reason is saved first, because the cancel is itself a libcups call and would replace
        // the error. This lambda throws on every path, so the checks below need no return after
        // it.
        const QString reason = cupsReason();
        cupsCancelJob2(spooler.http(), name.constData(), job, 1);
        throw PrintError(withReason(
            QStringLiteral("O envio do relatório à impressora \"%1\" falhou e o trabalho %2 foi cancelado: nada foi impresso")
                .arg(queue.name)
                .arg(job),
            reason));
    };
    // The last argument marks this as the job's final document, so the spooler does not wait for
    // another one.
    if (cupsStartDocument(spooler.http(), name.constData(), job, title.constData(), CUPS_FORMAT_PDF, 1)
        != HTTP_STATUS_CONTINUE)
        abandon();
    if (cupsWriteRequestData(spooler.http(), data.constData(), size_t(data.size())) != HTTP_STATUS_CONTINUE)
        abandon();
    // Finishing reads the spooler's answer to the whole document; until then the sent data is not
    // known to be accepted.
    if (cupsFinishDocument(spooler.http(), name.constData()) != IPP_STATUS_OK)
        abandon();
    return job;
}

} // namespace kolva::report
