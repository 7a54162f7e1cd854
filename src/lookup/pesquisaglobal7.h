// TF_PesquisaGlobal7: the library's general lookup for picking one row. It shows the rows of a
// candidate statement, narrows them with the search bar, orders them by a clicked column title
// and returns one value of the row the user confirms.
//
// There is one instance, F_PesquisaGlobal7 (lookup.h).
#pragma once

#include "lookup/pesquisabase.h"

#include <QVariant>

#include <memory>

class QTableView;

namespace kolva::lookup {

// pgWordSearch shows the search bar; pgSingle only lets the user browse, sort and confirm.
enum pgStyle { pgSingle, pgWordSearch };

class TF_PesquisaGlobal7 : public TF_PesquisaBase
{
    Q_OBJECT

public:
    explicit TF_PesquisaGlobal7(QWidget *parent = nullptr);
    ~TF_PesquisaGlobal7() override;

    // Shows the rows of SQL modally and returns column ResultField (1-based) of the row current
    // at confirmation; null when the user cancels or closes the window or the list is empty.
    // DefaultField and DefaultOperator preselect the column box and the operator (1-based);
    // OrderField, when not empty, orders the first list. A statement the database rejects
    // raises kolva::Erro.
    QVariant Open(const QString &SQL, int ResultField, int DefaultField, int DefaultOperator,
                  pgStyle Style, const QString &OrderField);

    void B_LocalizaClick() override;
    void DBGrid1DblClick();
    // Orders by the column (its name), keeping the search condition.
    void DBGrid1TitleClick(int coluna);
    void cdsMainAfterOpen();

    const QStringList &linhasConsulta() const;
    int quantidadeLinhas() const;
    QVariant valor(int linha, int campo) const;
    int linhaAtual() const;
    void setLinhaAtual(int linha);

    QTableView *const DBGrid1;

protected:
    void FormShow() override;
    QAbstractItemView *grade() const override;

private:
    void reabre();

    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace kolva::lookup
