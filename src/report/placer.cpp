#include "report/placer_p.h"

#include <algorithm>

namespace kolva::report {

Placer::Placer(const ReportDef &def, Host &host)
    : m_def(def)
    , m_host(&host)
{
}

Placer::Placer(const Placer &real, PlaceCursor from, bool allowColumns)
    : m_def(real.m_def)
    , m_host(nullptr)
    , m_bodyBottom(real.m_bodyBottom)
    , m_at(std::move(from))
    , m_allowColumns(allowColumns)
{
}

void Placer::begin(const std::shared_ptr<RunState> &mainRun)
{
    const PageSetup &page = m_def.page;
    m_bodyBottom = page.height - page.marginBottom
        - (m_def.pageFooter && m_def.pageFooter->visible ? m_def.pageFooter->height : 0);
    m_mainRun = mainRun;
    startPage();
}

bool Placer::fits(PlaceCursor from, const std::vector<Unit> &units, size_t begin, size_t end,
                  bool allowColumns) const
{
    Placer dry(*this, std::move(from), allowColumns);
    // The units of something kept together open and close their own subreports: the
    // position's (sub)reports stay below them.
    for (size_t i = begin; i < end && !dry.m_noRoom; ++i)
        dry.place(units[i]);
    return !dry.m_noRoom;
}

double Placer::columnX(const Place &p) const
{
    if (p.def->columns.count > 1 && p.def->columns.flow == ColumnFlow::DownThenAcross)
        return p.originX + p.def->columns.left(p.col);
    return p.originX;
}

double Placer::bottom() const
{
    double b = m_bodyBottom;
    for (const Place &p : m_at.places)
        if (p.started && p.def->columnFooter && p.def->columnFooter->visible && p.def->columnFooter->alignBottom)
            b -= p.def->columnFooter->height;
    return b;
}

void Placer::putBlock(const Block &block, double x, double y)
{
    if (!m_host)
        return;
    const quint32 base = quint32(m_page.text.size());
    m_page.text.append(block.text);
    const float fx = float(x), fy = float(y);
    for (PageItem item : block.items) {
        item.x += fx;
        item.y += fy;
        if (item.kind == ItemKind::Text)
            item.data += base;
        m_page.items.push_back(item);
    }
}

void Placer::placeDirect(Band *band, RunState &run, double x)
{
    if (!band)
        return;
    if (!m_host) {
        if (band->visible)
            m_at.y += std::max(band->height, band->lastHeight);
        return;
    }
    Block block;
    if (!m_host->renderDirect(*band, run, block))
        return;
    putBlock(block, x, m_at.y);
    m_at.y += block.height;
}

void Placer::ensureStarted(size_t level)
{
    if (m_at.places[level].started)
        return;
    {
        // A column header needs room for at least one row under it.
        const ReportDef &def = *m_at.places[level].def;
        const double need = (def.columnHeader && def.columnHeader->visible ? def.columnHeader->height : 0)
            + (def.detail && def.detail->visible ? def.detail->height : 0);
        if (!m_at.inPageStart && need > 0 && m_at.pageHasBody && m_at.y + need > bottom() + FillEpsilon)
            breakFor(level);
    }
    Place &p = m_at.places[level];
    p.started = true;
    p.col = 0;
    p.colTop = m_at.y;
    p.maxY = m_at.y;
    placeDirect(p.def->columnHeader.get(), *p.run, columnX(p));
    p.contentTop = m_at.y;
    p.maxY = std::max(p.maxY, m_at.y);
}

void Placer::closeColumns(Place &p)
{
    if (p.def->columns.flow == ColumnFlow::AcrossThenDown) {
        if (p.rowOpen) {
            m_at.y = p.rowY + p.rowHeight;
            p.rowOpen = false;
            p.col = 0;
        }
    }
    m_at.y = std::max(m_at.y, p.maxY);
}

void Placer::place(const Unit &unit)
{
    switch (unit.type) {
    case Unit::Push: {
        Place p;
        p.run = unit.run;
        p.def = unit.run->def;
        p.offset = unit.offset;
        p.originX = m_at.places.empty() ? m_def.page.marginLeft : columnX(m_at.places.back()) + unit.offset;
        p.maxY = m_at.y;
        m_at.places.push_back(std::move(p));
        break;
    }
    case Unit::Pop: {
        Place &p = m_at.places.back();
        closeColumns(p);
        if (p.started && p.def->columnFooter) {
            placeDirect(p.def->columnFooter.get(), *p.run, columnX(p));
        }
        m_at.places.pop_back();
        if (!m_at.places.empty())
            m_at.places.back().maxY = std::max(m_at.places.back().maxY, m_at.y);
        break;
    }
    case Unit::GroupBegin:
        if (unit.flag && m_at.pageHasBody)
            breakPage();
        m_at.places.back().groups.push_back({unit.group, false});
        break;
    case Unit::GroupEnd: {
        auto &groups = m_at.places.back().groups;
        for (size_t i = groups.size(); i-- > 0;)
            if (groups[i].group == unit.group) {
                groups.erase(groups.begin() + long(i));
                break;
            }
        break;
    }
    case Unit::BreakIfContent:
        if (m_at.pageHasBody)
            breakPage();
        break;
    case Unit::Gap:
        m_at.y += unit.advance;
        break;
    case Unit::KeepBegin:
    case Unit::KeepEnd:
        break;
    case Unit::BandBlock:
        placeBand(unit);
        break;
    case Unit::Head: {
        const size_t level = m_at.places.size() - 1;
        if (unit.role == Role::Detail) {
            limitDetails(level);
            ++m_at.places[level].detailsOnPage;
        }
        ensureStarted(level);
        if (!m_at.inPageStart && m_at.y + unit.fit > bottom() + FillEpsilon && m_at.pageHasBody)
            breakFor(level);
        if (m_host) {
            OpenBand open;
            open.page = m_pageIndex;
            open.y0 = m_at.y;
            open.designHeight = unit.designHeight;
            const quint32 base = quint32(m_page.items.size());
            for (quint32 k : unit.stretchItems)
                open.items.push_back(base + k);
            putBlock(unit.block, columnX(m_at.places.back()), m_at.y);
            m_openBands.push_back(std::move(open));
        }
        m_at.y += unit.advance;
        if (!m_at.inPageStart)
            m_at.pageHasBody = true;
        if (unit.role == Role::GroupHeader) {
            for (auto &g : m_at.places.back().groups)
                if (g.group == unit.group)
                    g.headerPlaced = true;
        }
        break;
    }
    case Unit::Tail: {
        const size_t level = m_at.places.size() - 1;
        if (!m_at.inPageStart && unit.block.height > 0 && m_at.y + unit.block.height > bottom() + FillEpsilon)
            breakFor(level);
        putBlock(unit.block, columnX(m_at.places.back()), m_at.y);
        m_at.y += unit.advance;
        m_at.places.back().maxY = std::max(m_at.places.back().maxY, m_at.y);
        if (m_host && !m_openBands.empty()) {
            OpenBand open = std::move(m_openBands.back());
            m_openBands.pop_back();
            const double growth = (m_at.y - open.y0) - open.designHeight;
            if (open.page == m_pageIndex && growth > FillEpsilon)
                for (quint32 k : open.items)
                    if (k < m_page.items.size())
                        m_page.items[k].h += float(growth);
        }
        break;
    }
    }
}

void Placer::placeBand(const Unit &unit)
{
    size_t level = m_at.places.size() - 1;
    const double h = unit.block.height;
    if (unit.role == Role::Detail)
        limitDetails(level);
    const Columns &columns = m_at.places[level].def->columns;
    const bool across = columns.count > 1 && columns.flow == ColumnFlow::AcrossThenDown;
    if (across && unit.role == Role::Detail) {
        ensureStarted(level);
        Place &p = m_at.places[level];
        // A break may move the places: the row is opened on the place as it is afterwards.
        const auto openRow = [&] {
            Place &q = m_at.places[level];
            q.rowOpen = true;
            q.rowY = m_at.y;
            q.rowHeight = 0;
            q.col = 0;
        };
        if (!p.rowOpen) {
            if (!m_at.inPageStart && m_at.y + h > bottom() + FillEpsilon)
                breakFor(level);
            openRow();
        } else if (!m_at.inPageStart && p.rowY + h > bottom() + FillEpsilon) {
            closeColumns(p);
            breakFor(level);
            openRow();
        }
        Place &q = m_at.places[level];
        putBlock(unit.block, q.originX + columns.left(q.col), q.rowY);
        q.rowHeight = std::max(q.rowHeight, h);
        m_at.y = q.rowY + q.rowHeight;
        if (++q.col >= columns.count) {
            q.rowOpen = false;
            q.col = 0;
        }
        q.maxY = std::max(q.maxY, m_at.y);
        ++q.detailsOnPage;
        if (!m_at.inPageStart)
            m_at.pageHasBody = true;
        return;
    }
    if (across || unit.role == Role::Summary)
        closeColumns(m_at.places[level]);
    const bool fullWidth = unit.role == Role::Title || unit.role == Role::Summary;
    if (unit.role != Role::Title)
        ensureStarted(level);
    if (!m_at.inPageStart && m_at.y + h > bottom() + FillEpsilon && (m_at.pageHasBody || m_at.places[level].col > 0))
        breakFor(level);
    Place &q = m_at.places[level];
    const double x = fullWidth ? q.originX : columnX(q);
    putBlock(unit.block, x, m_at.y);
    m_at.y += h;
    q.maxY = std::max(q.maxY, m_at.y);
    if (unit.role == Role::Detail)
        ++q.detailsOnPage;
    if (unit.role == Role::GroupHeader)
        for (auto &g : q.groups)
            if (g.group == unit.group)
                g.headerPlaced = true;
    if (!m_at.inPageStart)
        m_at.pageHasBody = true;
}

void Placer::limitDetails(size_t level)
{
    const Place &p = m_at.places[level];
    if (p.def->detail && p.def->detail->maxPerPage > 0 && p.detailsOnPage >= p.def->detail->maxPerPage
        && !m_at.inPageStart)
        breakPage();
}

void Placer::breakFor(size_t level)
{
    if (m_at.inPageStart)
        return;
    for (size_t k = level + 1; k-- > 0;) {
        const Place &p = m_at.places[k];
        const Columns &c = p.def->columns;
        if (c.count > 1 && c.flow == ColumnFlow::DownThenAcross && p.started && p.col < c.count - 1) {
            if (!m_allowColumns) {
                m_noRoom = true;
                return;
            }
            columnBreak(k);
            return;
        }
    }
    breakPage();
}

void Placer::columnBreak(size_t level)
{
    for (size_t i = m_at.places.size(); i-- > level;) {
        Place &p = m_at.places[i];
        if (p.started && p.def->columnFooter) {
            const Band *f = p.def->columnFooter.get();
            if (f->alignBottom)
                m_at.y = bottom() + (f->visible ? f->height : 0);
            placeDirect(p.def->columnFooter.get(), *p.run, columnX(p));
        }
    }
    std::vector<Place> inner(std::make_move_iterator(m_at.places.begin() + long(level) + 1),
                             std::make_move_iterator(m_at.places.end()));
    m_at.places.resize(level + 1);
    Place &p = m_at.places[level];
    p.maxY = std::max(p.maxY, m_at.y);
    ++p.col;
    m_at.y = p.colTop;
    placeDirect(p.def->columnHeader.get(), *p.run, columnX(p));
    m_at.places[level].contentTop = m_at.y;
    for (Place &q : inner) {
        m_at.places.push_back(std::move(q));
        restartContext(m_at.places.size() - 1, false);
    }
}

void Placer::restartContext(size_t level, bool newPage)
{
    Place &p = m_at.places[level];
    p.originX = level == 0 ? m_def.page.marginLeft : columnX(m_at.places[level - 1]) + p.offset;
    p.col = 0;
    p.colTop = m_at.y;
    p.maxY = m_at.y;
    p.rowOpen = false;
    p.rowHeight = 0;
    p.rowY = m_at.y;
    if (newPage)
        p.detailsOnPage = 0;
    if (p.started)
        placeDirect(p.def->columnHeader.get(), *p.run, columnX(m_at.places[level]));
    if (newPage) {
        // Open groups print their header again at the top of a continuation page.
        const auto groups = m_at.places[level].groups;
        auto run = m_at.places[level].run;
        for (const auto &g : groups) {
            const Group &group = *run->def->groups[size_t(g.group)];
            if (g.headerPlaced && group.reprintHeader)
                m_host->repeatGroupHeader(run, g.group);
        }
    }
    Place &q = m_at.places[level];
    q.contentTop = m_at.y;
    q.maxY = std::max(q.maxY, m_at.y);
}

void Placer::breakPage()
{
    if (m_at.inPageStart)
        return;
    if (!m_host) {
        m_noRoom = true;
        return;
    }
    for (size_t i = m_at.places.size(); i-- > 0;) {
        Place &p = m_at.places[i];
        if (p.started && p.def->columnFooter) {
            const Band *f = p.def->columnFooter.get();
            if (f->alignBottom)
                m_at.y = bottom() + (f->visible ? f->height : 0);
            placeDirect(p.def->columnFooter.get(), *p.run, columnX(p));
        }
    }
    finishPage();
    std::vector<Place> saved = std::move(m_at.places);
    m_at.places.clear();
    m_host->newPageBegins();
    startPage();
    m_at.inPageStart = true;
    for (Place &p : saved) {
        m_at.places.push_back(std::move(p));
        restartContext(m_at.places.size() - 1, true);
    }
    m_at.inPageStart = false;
    m_at.pageHasBody = false;
    m_host->newPageReady();
}

void Placer::startPage()
{
    // The page under construction keeps its buffers from page to page; the finished page gets
    // copies of exactly its size.
    m_page.items.clear();
    m_page.text.resize(0);
    ++m_pageIndex;
    m_at.y = m_def.page.marginTop;
    m_at.inPageStart = true;
    placeDirect(m_def.pageHeader.get(), *m_mainRun, m_def.page.marginLeft);
    m_at.inPageStart = false;
    m_at.pageHasBody = false;
}

void Placer::finishPage()
{
    Band *footer = m_def.pageFooter.get();
    if (footer) {
        const double saved = m_at.y;
        m_at.y = m_def.page.height - m_def.page.marginBottom - footer->height;
        placeDirect(footer, *m_mainRun, m_def.page.marginLeft);
        m_at.y = saved;
    }
    Page done;
    done.items.assign(m_page.items.begin(), m_page.items.end());
    if (!m_page.text.isEmpty())
        done.text = QString(m_page.text.constData(), m_page.text.size());
    m_page.items.clear();
    m_page.text.resize(0);
    m_host->pageDone(std::move(done));
}

} // namespace kolva::report
