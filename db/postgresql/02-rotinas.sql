-- Server routines of the Kolva database. Oracle S.P.F becomes s.p_f; procedures return void
-- so that "SELECT f(...)" runs them. Lists are joined with "," (no blank), like WM_CONCAT,
-- and are NULL when empty, as an Oracle function returning '' would give.

-- Session set-up: date input as day/month/year (the library writes dates as dd/mm/yyyy into
-- some statements) and the session's IN-list token. Numbers need nothing here: the statements'
-- TO_CHAR models reach this server with explicit separators (the dialect's rendering), so the
-- decimal comma never depends on the locales the server has installed. SECURITY DEFINER: the
-- owner may remove the rows of sessions that ended without cleaning up, which row-level
-- security hides from everyone else.
CREATE FUNCTION kolva.set_nls_parameters() RETURNS void
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    v_sessao text := current_setting('kolva.sessao', true);
BEGIN
    PERFORM set_config('DateStyle', 'ISO, DMY', false);

    IF v_sessao IS NOT NULL AND v_sessao <> '' THEN
        RETURN;  -- already set up: keep the rows this session wrote
    END IF;

    -- Rows of sessions that are gone (the pid may be reused, the start time is not).
    DELETE FROM kolva.clausula_in c
     USING kolva_sessao.clausula_in_sessao s
     WHERE c.sessao = s.sessao
       AND NOT EXISTS (SELECT 1 FROM pg_stat_activity a
                        WHERE a.pid = s.pid AND a.backend_start = s.inicio);
    DELETE FROM kolva_sessao.clausula_in_sessao s
     WHERE NOT EXISTS (SELECT 1 FROM pg_stat_activity a
                        WHERE a.pid = s.pid AND a.backend_start = s.inicio);

    v_sessao := gen_random_uuid()::text;
    INSERT INTO kolva_sessao.clausula_in_sessao (sessao, pid, inicio)
    SELECT v_sessao::uuid, a.pid, a.backend_start
      FROM pg_stat_activity a WHERE a.pid = pg_backend_pid();
    PERFORM set_config('kolva.sessao', v_sessao, false);
END
$$;

-- Company of the session -----------------------------------------------------------------------
CREATE FUNCTION kolva.pkg_kolva_set_empresa(p_codigo_empresa numeric) RETURNS void
    LANGUAGE plpgsql
AS $$
BEGIN
    PERFORM set_config('kolva.empresa', COALESCE(p_codigo_empresa, 0)::text, false);
END
$$;

CREATE FUNCTION kolva.pkg_kolva_get_empresa() RETURNS numeric
    LANGUAGE sql STABLE
AS $$
    SELECT COALESCE(NULLIF(current_setting('kolva.empresa', true), ''), '0')::numeric
$$;

-- 1 when the session's login user may work with the company (user names compared without
-- regard to case: Oracle keeps them in capitals).
CREATE FUNCTION kolva.permissao_empresa(p_codigo_empresa numeric) RETURNS integer
    LANGUAGE sql STABLE
AS $$
    SELECT CASE WHEN EXISTS (SELECT 1 FROM kolva_fis.usuario_empresa u
                              WHERE upper(u.usuario) = upper(session_user)
                                AND u.codigo_empresa = p_codigo_empresa)
                THEN 1 ELSE 0 END
$$;

-- Hours between two dates -----------------------------------------------------------------
-- Difference in days, as Oracle's date subtraction gives it (fim - inicio).
CREATE FUNCTION kolva.diferenca_data_hora(p_inicio timestamp, p_fim timestamp) RETURNS numeric
    LANGUAGE sql IMMUTABLE
AS $$
    SELECT EXTRACT(EPOCH FROM (p_fim - p_inicio)) / 86400
$$;

-- Days turned into hours and minutes written as one number: 1.25 days (30 h 00 min) gives
-- 30.00, 26 h 30 min gives 26.30, so that the decimal separator reads as the colon of h:mm.
-- One expression with no FROM, so that the planner writes it into the calling statement
-- instead of running a function per row (the minutes are worked out twice for that).
CREATE FUNCTION kolva.horas(p_dias numeric) RETURNS numeric
    LANGUAGE sql IMMUTABLE
AS $$
    SELECT sign(p_dias) * (trunc(round(abs(p_dias) * 1440) / 60)
                           + mod(round(abs(p_dias) * 1440), 60) / 100.0)::numeric(12,2)
$$;

-- Destinations and anomaly codes of each half carcass, as lists ---------------------------------
-- The listings ask for them once per printed row. Building a list there (a join and a sort per
-- call) was most of what the server spent on a report; the lists are kept instead in two tables,
-- rebuilt by triggers for the half carcasses a statement touched, and the routines only read
-- them. A half carcass without findings or destinations has no row: the routine gives NULL, as
-- an aggregate over no rows does. They live apart from the plant's tables, in kolva_listas:
-- the server's own bookkeeping, read by the routines and written only by the triggers.
CREATE SCHEMA kolva_listas;

CREATE TABLE kolva_listas.destinos_meia_carcaca (
    id_registro_abate  integer NOT NULL,
    banda              varchar(2) NOT NULL,   -- 'A', 'B', or 'AB' (the carcass treated whole)
    destinos           varchar NOT NULL,
    PRIMARY KEY (id_registro_abate, banda)
);

CREATE TABLE kolva_listas.anomalias_meia_carcaca (
    id_registro_abate  integer NOT NULL,
    ponto_controle     varchar(5) NOT NULL,
    banda              varchar(2) NOT NULL,   -- 'A', 'B', or 'AB' (every finding)
    anomalias          varchar NOT NULL,
    PRIMARY KEY (id_registro_abate, ponto_controle, banda)
);

-- Rebuilds the destination lists of the given half carcasses. Side 'A' or 'B': that side's
-- destinations; 'AB': those both sides qualify for. Ordered by priority, then code.
-- The advisory lock makes a concurrent writer of the same half carcass wait and then read what
-- the first one committed. Ids share 256 locks, taken in order so that two statements never
-- wait on each other crosswise (transactions of several statements can, as with row locks, and
-- the server then cancels one); a lock per id would exhaust the server's lock table when one
-- transaction loads a whole day.
CREATE FUNCTION kolva_listas.refaz_destinos_meia_carcaca(p_ids integer[]) RETURNS void
    LANGUAGE plpgsql
    SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    PERFORM pg_advisory_xact_lock(1263402, b)
       FROM (SELECT DISTINCT mod(unnest(p_ids), 256) AS b) x ORDER BY b;
    DELETE FROM kolva_listas.destinos_meia_carcaca WHERE id_registro_abate = ANY (p_ids);
    INSERT INTO kolva_listas.destinos_meia_carcaca (id_registro_abate, banda, destinos)
    SELECT c.id_registro_abate, c.banda::varchar,
           string_agg(d.sigla, ',' ORDER BY d.prioridade, d.sigla)
      FROM kolva_pec.registro_abate_conformidade c
      JOIN kolva_pec.destino_abate d ON d.id_destino_abate = c.id_destino_abate
     WHERE c.id_registro_abate = ANY (p_ids)
       AND c.banda IN ('A', 'B')
     GROUP BY c.id_registro_abate, c.banda
    UNION ALL
    SELECT a.id_registro_abate, 'AB',
           string_agg(d.sigla, ',' ORDER BY d.prioridade, d.sigla)
      FROM kolva_pec.registro_abate_conformidade a
      JOIN kolva_pec.registro_abate_conformidade b
        ON b.id_registro_abate = a.id_registro_abate
       AND b.banda = 'B'
       AND b.id_destino_abate = a.id_destino_abate
      JOIN kolva_pec.destino_abate d ON d.id_destino_abate = a.id_destino_abate
     WHERE a.id_registro_abate = ANY (p_ids)
       AND a.banda = 'A'
     GROUP BY a.id_registro_abate;
END
$$;

-- Rebuilds the anomaly lists of the given half carcasses, per control point. Side 'A' or 'B':
-- findings of that side and of the whole carcass ('AB'); 'AB': all findings. Each code once,
-- ascending.
CREATE FUNCTION kolva_listas.refaz_anomalias_meia_carcaca(p_ids integer[]) RETURNS void
    LANGUAGE plpgsql
    SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    PERFORM pg_advisory_xact_lock(1263403, b)
       FROM (SELECT DISTINCT mod(unnest(p_ids), 256) AS b) x ORDER BY b;
    DELETE FROM kolva_listas.anomalias_meia_carcaca WHERE id_registro_abate = ANY (p_ids);
    INSERT INTO kolva_listas.anomalias_meia_carcaca (id_registro_abate, ponto_controle, banda, anomalias)
    SELECT x.id_registro_abate, x.ponto_controle, x.banda,
           string_agg(x.codigo::text, ',' ORDER BY x.codigo)
      FROM (SELECT DISTINCT h.id_registro_abate, h.ponto_controle, v.banda,
                   h.codigo_motivo_desclassificacao AS codigo
              FROM kolva_pec.historico_anomalia h
             CROSS JOIN (VALUES ('A'::varchar), ('B'), ('AB')) v (banda)
             WHERE h.id_registro_abate = ANY (p_ids)
               AND h.ponto_controle IS NOT NULL
               AND h.codigo_motivo_desclassificacao IS NOT NULL
               AND (v.banda = 'AB' OR h.banda IN (v.banda, 'AB'))) x
     GROUP BY x.id_registro_abate, x.ponto_controle, x.banda;
END
$$;

-- Triggers: one function per table, run once per statement with the rows it changed (the
-- transition tables a statement of that kind has). SECURITY DEFINER: whoever may write the
-- readings keeps the lists right without rights of its own on them.
CREATE FUNCTION kolva_listas.conformidade_muda() RETURNS trigger
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    IF TG_OP = 'INSERT' THEN
        PERFORM kolva_listas.refaz_destinos_meia_carcaca(
            ARRAY(SELECT DISTINCT id_registro_abate FROM novas));
    ELSIF TG_OP = 'UPDATE' THEN
        PERFORM kolva_listas.refaz_destinos_meia_carcaca(
            ARRAY(SELECT id_registro_abate FROM novas UNION SELECT id_registro_abate FROM antigas));
    ELSIF TG_OP = 'DELETE' THEN
        PERFORM kolva_listas.refaz_destinos_meia_carcaca(
            ARRAY(SELECT DISTINCT id_registro_abate FROM antigas));
    ELSE
        TRUNCATE kolva_listas.destinos_meia_carcaca;
    END IF;
    RETURN NULL;
END
$$;

-- A destination's code or priority is in every list that names it; a destination added later
-- may complete lists of readings that already name it.
CREATE FUNCTION kolva_listas.destino_muda() RETURNS trigger
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = pg_catalog, pg_temp
AS $$
DECLARE
    v_destinos integer[];
BEGIN
    IF TG_OP = 'INSERT' THEN
        v_destinos := ARRAY(SELECT id_destino_abate FROM novas);
    ELSIF TG_OP = 'UPDATE' THEN
        v_destinos := ARRAY(SELECT id_destino_abate FROM novas
                             UNION SELECT id_destino_abate FROM antigas);
    ELSIF TG_OP = 'DELETE' THEN
        v_destinos := ARRAY(SELECT id_destino_abate FROM antigas);
    ELSE
        TRUNCATE kolva_listas.destinos_meia_carcaca;
        RETURN NULL;
    END IF;
    PERFORM kolva_listas.refaz_destinos_meia_carcaca(
        ARRAY(SELECT DISTINCT c.id_registro_abate
                FROM kolva_pec.registro_abate_conformidade c
               WHERE c.id_destino_abate = ANY (v_destinos)));
    RETURN NULL;
END
$$;

CREATE FUNCTION kolva_listas.anomalia_muda() RETURNS trigger
    LANGUAGE plpgsql SECURITY DEFINER
    SET search_path = pg_catalog, pg_temp
AS $$
BEGIN
    IF TG_OP = 'INSERT' THEN
        PERFORM kolva_listas.refaz_anomalias_meia_carcaca(
            ARRAY(SELECT DISTINCT id_registro_abate FROM novas));
    ELSIF TG_OP = 'UPDATE' THEN
        PERFORM kolva_listas.refaz_anomalias_meia_carcaca(
            ARRAY(SELECT id_registro_abate FROM novas UNION SELECT id_registro_abate FROM antigas));
    ELSIF TG_OP = 'DELETE' THEN
        PERFORM kolva_listas.refaz_anomalias_meia_carcaca(
            ARRAY(SELECT DISTINCT id_registro_abate FROM antigas));
    ELSE
        TRUNCATE kolva_listas.anomalias_meia_carcaca;
    END IF;
    RETURN NULL;
END
$$;

-- A trigger with transition tables answers one kind of statement: three each, plus TRUNCATE.
CREATE TRIGGER conformidade_insere AFTER INSERT ON kolva_pec.registro_abate_conformidade
    REFERENCING NEW TABLE AS novas FOR EACH STATEMENT EXECUTE FUNCTION kolva_listas.conformidade_muda();
CREATE TRIGGER conformidade_altera AFTER UPDATE ON kolva_pec.registro_abate_conformidade
    REFERENCING OLD TABLE AS antigas NEW TABLE AS novas
    FOR EACH STATEMENT EXECUTE FUNCTION kolva_listas.conformidade_muda();
CREATE TRIGGER conformidade_remove AFTER DELETE ON kolva_pec.registro_abate_conformidade
    REFERENCING OLD TABLE AS antigas FOR EACH STATEMENT EXECUTE FUNCTION kolva_listas.conformidade_muda();
CREATE TRIGGER conformidade_esvazia AFTER TRUNCATE ON kolva_pec.registro_abate_conformidade
    FOR EACH STATEMENT EXECUTE FUNCTION kolva_listas.conformidade_muda();

CREATE TRIGGER destino_insere AFTER INSERT ON kolva_pec.destino_abate
    REFERENCING NEW TABLE AS novas FOR EACH STATEMENT EXECUTE FUNCTION kolva_listas.destino_muda();
CREATE TRIGGER destino_altera AFTER UPDATE ON kolva_pec.destino_abate
    REFERENCING OLD TABLE AS antigas NEW TABLE AS novas
    FOR EACH STATEMENT EXECUTE FUNCTION kolva_listas.destino_muda();
CREATE TRIGGER destino_remove AFTER DELETE ON kolva_pec.destino_abate
    REFERENCING OLD TABLE AS antigas FOR EACH STATEMENT EXECUTE FUNCTION kolva_listas.destino_muda();
CREATE TRIGGER destino_esvazia AFTER TRUNCATE ON kolva_pec.destino_abate
    FOR EACH STATEMENT EXECUTE FUNCTION kolva_listas.destino_muda();

CREATE TRIGGER anomalia_insere AFTER INSERT ON kolva_pec.historico_anomalia
    REFERENCING NEW TABLE AS novas FOR EACH STATEMENT EXECUTE FUNCTION kolva_listas.anomalia_muda();
CREATE TRIGGER anomalia_altera AFTER UPDATE ON kolva_pec.historico_anomalia
    REFERENCING OLD TABLE AS antigas NEW TABLE AS novas
    FOR EACH STATEMENT EXECUTE FUNCTION kolva_listas.anomalia_muda();
CREATE TRIGGER anomalia_remove AFTER DELETE ON kolva_pec.historico_anomalia
    REFERENCING OLD TABLE AS antigas FOR EACH STATEMENT EXECUTE FUNCTION kolva_listas.anomalia_muda();
CREATE TRIGGER anomalia_esvazia AFTER TRUNCATE ON kolva_pec.historico_anomalia
    FOR EACH STATEMENT EXECUTE FUNCTION kolva_listas.anomalia_muda();

-- Destinations a half carcass qualifies for: side 'A' or 'B', or 'AB' (both sides).
CREATE FUNCTION kolva_pec.pkg_destino_abate_concatena_destino_camara(
        p_id_registro_abate integer, p_banda varchar) RETURNS varchar
    LANGUAGE sql STABLE
AS $$
    SELECT l.destinos
      FROM kolva_listas.destinos_meia_carcaca l
     WHERE l.id_registro_abate = p_id_registro_abate
       AND l.banda = p_banda
$$;

-- Destinations the whole carcass (both sides) qualifies for.
CREATE FUNCTION kolva_pec.pkg_destino_abate_concatena_destino(p_id_registro_abate integer)
    RETURNS varchar
    LANGUAGE sql STABLE
AS $$
    SELECT l.destinos
      FROM kolva_listas.destinos_meia_carcaca l
     WHERE l.id_registro_abate = p_id_registro_abate
       AND l.banda = 'AB'
$$;

-- Anomaly codes at a control point: side 'A' or 'B' (with the whole carcass's findings) or
-- 'AB' (all findings). The two numeric arguments are accepted for the server contract
-- (callers pass 0, 0) and select nothing further.
CREATE FUNCTION kolva_pec.pkg_historico_anomalia_concatena_anomalias_ponto_ctrl(
        p_id_registro_abate integer, p_ponto_controle varchar,
        p_reservado_1 numeric, p_reservado_2 numeric, p_banda varchar) RETURNS varchar
    LANGUAGE sql STABLE
AS $$
    SELECT l.anomalias
      FROM kolva_listas.anomalias_meia_carcaca l
     WHERE l.id_registro_abate = p_id_registro_abate
       AND l.ponto_controle = p_ponto_controle
       AND l.banda = p_banda
$$;

-- Cattle owner and farm of a lot -------------------------------------------------------------
CREATE FUNCTION kolva_pec.pkg_lote_abate_nome_pecuarista_lote(p_id_lote_abate integer)
    RETURNS varchar
    LANGUAGE sql STABLE
AS $$
    SELECT p.nome
      FROM kolva_pec.lote_abate l
      JOIN kolva_pec.propriedade_rural pr ON pr.id_propriedade_rural = l.id_propriedade_rural
      JOIN kolva_pec.pecuarista p ON p.id_pecuarista = pr.id_pecuarista
     WHERE l.id_lote_abate = p_id_lote_abate
$$;

CREATE FUNCTION kolva_pec.pkg_lote_abate_propriedade_rural_lote(p_id_lote_abate integer)
    RETURNS varchar
    LANGUAGE sql STABLE
AS $$
    SELECT pr.nome
      FROM kolva_pec.lote_abate l
      JOIN kolva_pec.propriedade_rural pr ON pr.id_propriedade_rural = l.id_propriedade_rural
     WHERE l.id_lote_abate = p_id_lote_abate
$$;
