-- Plant schema of the Kolva database on PostgreSQL. Names are unquoted, so the upper-case
-- names of the report statements (KOLVA_PEC.REGISTRO_ABATE) resolve to these tables.
-- Oracle DATE keeps a time of day: every date is timestamp(0) without time zone.

-- Text sorts binary, as on the plant's server: chamber "1 - …" before "10 - …" on every server.
-- The database itself must collate as C (CREATE DATABASE … TEMPLATE template0 LC_COLLATE 'C',
-- as scripts/pg does); a database collating by a language (pt_BR.UTF-8 puts "10 - …" first)
-- would print other pages than the plant's server, so the schema refuses it.
DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_database
                    WHERE datname = current_database()
                      AND datlocprovider = 'c' AND datcollate IN ('C', 'POSIX')) THEN
        RAISE EXCEPTION 'O banco de dados "%" não ordena texto em ordem binária (LC_COLLATE %); crie-o com CREATE DATABASE ... TEMPLATE template0 LC_COLLATE ''C''',
            current_database(),
            (SELECT datcollate FROM pg_database WHERE datname = current_database());
    END IF;
END
$$;

CREATE SCHEMA kolva;
CREATE SCHEMA kolva_pec;
CREATE SCHEMA kolva_pcp;
CREATE SCHEMA kolva_mat;
CREATE SCHEMA kolva_fis;

-- kolva_fis: companies and who may work with them ----------------------------------------
CREATE TABLE kolva_fis.empresa (
    codigo_empresa  integer PRIMARY KEY,
    razao_social    varchar(100),
    nome_fantasia   varchar(60),
    cnpj            varchar(18),
    cidade          varchar(60),
    uf              char(2),
    sif             varchar(10),
    logotipo        bytea
);

CREATE TABLE kolva_fis.usuario_empresa (
    usuario         varchar(30) NOT NULL,
    codigo_empresa  integer NOT NULL,
    PRIMARY KEY (usuario, codigo_empresa)
);

-- kolva_pcp: production lines ----------------------------------------------------------------
CREATE TABLE kolva_pcp.linha_producao (
    id_linha_producao  integer PRIMARY KEY,
    codigo_empresa     integer NOT NULL,
    descricao          varchar(60),
    ativa              smallint,
    tipo_processo      char(1),
    sif                varchar(10),
    local_producao     varchar(60)
);

-- kolva_mat: stores, chambers and storage addresses -------------------------------------------
CREATE TABLE kolva_mat.almoxarifado (
    codigo_almoxarifado  integer PRIMARY KEY,
    codigo_empresa       integer NOT NULL,
    descricao            varchar(60)
);

CREATE TABLE kolva_mat.camara (
    id_camara      integer PRIMARY KEY,
    codigo_camara  integer NOT NULL,
    numero_camara  integer NOT NULL,
    descricao      varchar(60),
    ativo          smallint,
    tipo_camara    char(1),
    capacidade     integer
);

CREATE TABLE kolva_mat.endereco_almoxarifado (
    id_endereco_almoxarifado  integer PRIMARY KEY,
    codigo_almoxarifado       integer NOT NULL,
    id_camara                 integer,
    descricao                 varchar(60)
);
CREATE INDEX ix_endereco_camara ON kolva_mat.endereco_almoxarifado (id_camara);

-- kolva_pec: cattle, slaughter, chambers, destinations ----------------------------------------
CREATE TABLE kolva_pec.parametros (
    codigo_empresa                  integer PRIMARY KEY,
    data_emissao_relatorio          smallint,
    utiliza_desclassificacao_banda  smallint
);

CREATE TABLE kolva_pec.destino_abate (
    id_destino_abate               integer PRIMARY KEY,
    sigla                          varchar(5) NOT NULL,
    descricao                      varchar(60),
    tipo_destino                   char(1),
    ativo                          smallint,
    prioridade                     integer,
    classificacao_rastreabilidade  char(1),
    minimo_ph                      numeric(4,2),
    limite_ph                      numeric(4,2),
    minimo_ph_maturado             numeric(4,2),
    limite_ph_maturado             numeric(4,2)
);

CREATE TABLE kolva_pec.pecuarista (
    id_pecuarista  integer PRIMARY KEY,
    nome           varchar(80) NOT NULL,
    cpf_cnpj       varchar(18)
);

CREATE TABLE kolva_pec.propriedade_rural (
    id_propriedade_rural  integer PRIMARY KEY,
    id_pecuarista         integer NOT NULL,
    nome                  varchar(80) NOT NULL,
    municipio             varchar(60),
    uf                    char(2)
);

CREATE TABLE kolva_pec.ordem_compra_gado (
    id_ordem_compra_gado  integer PRIMARY KEY,
    codigo_empresa        integer NOT NULL,
    id_linha_producao     integer NOT NULL,
    id_pecuarista         integer,
    numero                integer,
    data_compra           timestamp(0),
    quantidade_cabecas    integer
);

CREATE TABLE kolva_pec.lote_abate (
    id_lote_abate         integer PRIMARY KEY,
    id_ordem_compra_gado  integer NOT NULL,
    id_propriedade_rural  integer,
    sequencia             integer NOT NULL,
    data                  timestamp(0) NOT NULL,
    id_destino_abate      integer,
    quantidade_cabecas    integer
);
CREATE INDEX ix_lote_abate_data ON kolva_pec.lote_abate (data, sequencia);

CREATE TABLE kolva_pec.dia (
    id_dia      integer PRIMARY KEY,
    numero_dia  varchar(20) NOT NULL
);

CREATE TABLE kolva_pec.tipificacao_gado (
    id_tipificacao_gado      integer PRIMARY KEY,
    sigla                    varchar(5),
    descricao                varchar(60),
    graxaria                 smallint,
    motivo_desclassificacao  varchar(100)
);

CREATE TABLE kolva_pec.registro_abate (
    id_registro_abate           integer PRIMARY KEY,
    codigo_empresa              integer NOT NULL,
    id_lote_abate               integer NOT NULL,
    data_abate                  timestamp(0) NOT NULL,
    sequencia_abate             integer NOT NULL,
    id_dia                      integer,
    numero_brinco               varchar(20),
    id_endereco_almoxarifado    integer,
    id_endereco_almoxarifado_b  integer,
    id_tipificacao              integer,
    id_tipificacao_b            integer,
    procedencia_camara          integer,
    procedencia_camara_b        integer,
    procedencia_classfinal      integer,
    procedencia_classfinal_b    integer,
    procedencia_ph              integer,
    procedencia_final           integer,
    resultado_classificacao     varchar(2),
    peso_banda_a                numeric(6,1),
    peso_banda_b                numeric(6,1)
);
CREATE INDEX ix_registro_abate_data ON kolva_pec.registro_abate (data_abate, sequencia_abate);
CREATE INDEX ix_registro_abate_lote ON kolva_pec.registro_abate (id_lote_abate);

-- Destinations each side of a carcass still qualifies for (banda 'A' or 'B').
CREATE TABLE kolva_pec.registro_abate_conformidade (
    id_registro_abate  integer NOT NULL,
    banda              char(1) NOT NULL,
    id_destino_abate   integer NOT NULL,
    PRIMARY KEY (id_registro_abate, banda, id_destino_abate)
);

CREATE TABLE kolva_pec.motivo_desclassificacao (
    codigo          integer PRIMARY KEY,
    descricao       varchar(100) NOT NULL,
    ponto_controle  varchar(5)
);

CREATE TABLE kolva_pec.ponto_controle (
    ponto_controle  varchar(5) PRIMARY KEY,
    descricao       varchar(60),
    ordem           integer
);

CREATE VIEW kolva_pec.v_descricao_ponto_controle AS
    SELECT ponto_controle, descricao, ordem FROM kolva_pec.ponto_controle;

-- banda: 'A', 'B', or 'AB' for a company that does not disqualify per side.
CREATE TABLE kolva_pec.historico_anomalia (
    id_historico_anomalia           integer PRIMARY KEY,
    id_registro_abate               integer NOT NULL,
    ponto_controle                  varchar(5),
    codigo_motivo_desclassificacao  integer,
    banda                           varchar(2),
    resultado_classificacao         varchar(2),
    data_hora                       timestamp(0),
    usuario                         varchar(30)
);
CREATE INDEX ix_historico_anomalia_registro
    ON kolva_pec.historico_anomalia (id_registro_abate, ponto_controle);

CREATE TABLE kolva_pec.historico_abertura_camara (
    id_historico_abertura_camara  integer PRIMARY KEY,
    id_camara                     integer NOT NULL,
    id_linha_producao             integer NOT NULL,
    data_abate                    timestamp(0) NOT NULL,
    data_abertura_camara          timestamp(0),
    data_fechamento_camara        timestamp(0),
    data_inicio_coleta            timestamp(0),
    data_fim_coleta               timestamp(0),
    maturacao                     smallint
);
CREATE INDEX ix_abertura_linha_data
    ON kolva_pec.historico_abertura_camara (id_linha_producao, data_abate);
CREATE INDEX ix_abertura_camara ON kolva_pec.historico_abertura_camara (id_camara, data_abate);

-- One row per half carcass hung in a chamber opening; banda 1 = side A, 2 = side B.
CREATE TABLE kolva_pec.historico_abertura_camara_item (
    id_historico_abertura_camara_item  integer PRIMARY KEY,
    id_historico_abertura_camara       integer NOT NULL,
    id_registro_abate                  integer NOT NULL,
    banda                              smallint NOT NULL,
    valor_ph                           numeric(4,2),
    resultado_classificacao            varchar(2),
    id_destino_abate                   integer,
    data_coleta                        timestamp(0)
);
CREATE INDEX ix_abertura_item_abertura
    ON kolva_pec.historico_abertura_camara_item (id_historico_abertura_camara);
CREATE INDEX ix_abertura_item_registro
    ON kolva_pec.historico_abertura_camara_item (id_registro_abate);

-- kolva: the IN-list table ------------------------------------------------------------------
-- Rows belong to the session that wrote them (column sessao, filled from the session's
-- token, see kolva.set_nls_parameters); row-level security hides every other session's rows.
-- Unlogged: the rows live only as long as the session that wrote them. The bookkeeping of the
-- tokens lives apart, in kolva_sessao, which no application role may read.
CREATE SCHEMA kolva_sessao;

CREATE TABLE kolva_sessao.clausula_in_sessao (
    sessao  uuid PRIMARY KEY,
    pid     integer NOT NULL,
    inicio  timestamptz
);

CREATE FUNCTION kolva_sessao.token() RETURNS uuid
    LANGUAGE plpgsql STABLE
AS $$
DECLARE
    v_sessao text := current_setting('kolva.sessao', true);
BEGIN
    IF v_sessao IS NULL OR v_sessao = '' THEN
        RAISE EXCEPTION 'KOLVA.CLAUSULA_IN: a sessão não executou KOLVA.SET_NLS_PARAMETERS';
    END IF;
    RETURN v_sessao::uuid;
END
$$;

CREATE UNLOGGED TABLE kolva.clausula_in (
    sessao    uuid NOT NULL DEFAULT kolva_sessao.token(),
    chave     integer NOT NULL,
    numero    numeric,
    data      timestamp(0),
    caracter  varchar(4000)
);
CREATE INDEX ix_clausula_in_sessao_chave ON kolva.clausula_in (sessao, chave);

ALTER TABLE kolva.clausula_in ENABLE ROW LEVEL SECURITY;
ALTER TABLE kolva.clausula_in FORCE ROW LEVEL SECURITY;
-- current_setting is stable, so the planner evaluates the token once per scan and uses
-- the (sessao, chave) index; a session without a token sees and writes nothing.
CREATE POLICY clausula_in_da_sessao ON kolva.clausula_in
    USING (sessao = NULLIF(current_setting('kolva.sessao', true), '')::uuid)
    WITH CHECK (sessao = NULLIF(current_setting('kolva.sessao', true), '')::uuid);
