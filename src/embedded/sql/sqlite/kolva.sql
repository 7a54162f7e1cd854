-- The IN-list table of one connection: KOLVA is an in-memory database attached to that
-- connection only, so its rows are private and writing them costs no disk sync.
CREATE TABLE KOLVA.CLAUSULA_IN (
    CHAVE     INTEGER NOT NULL,
    NUMERO    NUMERIC,
    DATA      DATE,
    CARACTER  VARCHAR(4000)
);
CREATE INDEX KOLVA.IX_CLAUSULA_IN_CHAVE ON CLAUSULA_IN (CHAVE);
