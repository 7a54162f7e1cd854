/*
 * Builds the session's SQL texts, each once, and hands out references to them. The macro turns
 * each name and text into a function holding one static SqlTemplate, and all() gathers copies of
 * the results. The three inserts take the same parameters, :CHAVE and :DADOS, and differ only in
 * the column they fill.
 */
#include "statements.h"

using namespace Qt::StringLiterals;

namespace kolva::session::statements {

// The local static is built on the first call, so initialisation order between source files does
// not matter, and the reference stays valid afterwards. #function makes the function's own name
// the template's name.
#define KOLVA_STATEMENT(function, text)                                                           \
    const SqlTemplate &function()                                                                 \
    {                                                                                             \
        static const SqlTemplate statement{#function, text};                                      \
        return statement;                                                                         \
    }

// Ends in a space so that the password can follow directly; the template itself never holds one.
KOLVA_STATEMENT(setRole, u"SET ROLE KOLVA_USER IDENTIFIED BY "_s)
KOLVA_STATEMENT(setNlsParameters, u"BEGIN KOLVA.SET_NLS_PARAMETERS; END;"_s)
KOLVA_STATEMENT(setEmpresa, u"BEGIN KOLVA.PKG_KOLVA.SET_EMPRESA(:empresa); END;"_s)
KOLVA_STATEMENT(empresaDaSessao, u"SELECT KOLVA.PKG_KOLVA.GET_EMPRESA \"Empresa\" FROM DUAL"_s)
KOLVA_STATEMENT(dataHoraServidor, u"SELECT SYSDATE \"Data\" FROM DUAL"_s)
KOLVA_STATEMENT(logotipo, u"SELECT LOGOTIPO FROM KOLVA_FIS.EMPRESA\n"
                          u" WHERE CODIGO_EMPRESA = KOLVA.PKG_KOLVA.GET_EMPRESA"_s)
KOLVA_STATEMENT(limpaClausulaIn, u"DELETE KOLVA.CLAUSULA_IN WHERE CHAVE = :Chave"_s)
KOLVA_STATEMENT(insereClausulaInNumero, u"INSERT INTO KOLVA.CLAUSULA_IN ( CHAVE , \n"
                                        u"NUMERO ) \n"
                                        u"VALUES ( :CHAVE , :DADOS )"_s)
KOLVA_STATEMENT(insereClausulaInData, u"INSERT INTO KOLVA.CLAUSULA_IN ( CHAVE , \n"
                                      u"DATA )\n"
                                      u"VALUES ( :CHAVE , :DADOS )"_s)
KOLVA_STATEMENT(insereClausulaInCaracter, u"INSERT INTO KOLVA.CLAUSULA_IN ( CHAVE , \n"
                                          u"CARACTER ) \n"
                                          u"VALUES ( :CHAVE , :DADOS )"_s)

#undef KOLVA_STATEMENT

QList<SqlTemplate> all()
{
    // The macro registers nothing: a new statement has to be added to this list by hand.
    return {setRole(), setNlsParameters(), setEmpresa(), empresaDaSessao(), dataHoraServidor(),
            logotipo(), limpaClausulaIn(), insereClausulaInNumero(), insereClausulaInData(),
            insereClausulaInCaracter()};
}

} // namespace kolva::session::statements
