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
CREATE FUNCTION kolva.horas(p_dias numeric) RETURNS numeric
    LANGUAGE sql IMMUTABLE
AS $$
    SELECT sign(p_dias) * (trunc(m / 60) + mod(m, 60) / 100.0)::numeric(12,2)
      FROM (SELECT round(abs(p_dias) * 1440) AS m) x
$$;

-- Destinations a half carcass qualifies for --------------------------------------------------
-- Side 'A' or 'B': that side's destinations; 'AB' (carcass treated whole): those of both
-- sides. Ordered by priority, then code. The listings call it once per row: each case is its
-- own plain join (an EXISTS under an OR made every call scan the side's rows one by one).
CREATE FUNCTION kolva_pec.pkg_destino_abate_concatena_destino_camara(
        p_id_registro_abate integer, p_banda varchar) RETURNS varchar
    LANGUAGE plpgsql STABLE
AS $$
DECLARE
    v_lista varchar;
BEGIN
    IF p_banda = 'AB' THEN
        SELECT string_agg(d.sigla, ',' ORDER BY d.prioridade, d.sigla) INTO v_lista
          FROM kolva_pec.registro_abate_conformidade a
          JOIN kolva_pec.registro_abate_conformidade b
            ON b.id_registro_abate = a.id_registro_abate
           AND b.banda = 'B'
           AND b.id_destino_abate = a.id_destino_abate
          JOIN kolva_pec.destino_abate d ON d.id_destino_abate = a.id_destino_abate
         WHERE a.id_registro_abate = p_id_registro_abate
           AND a.banda = 'A';
    ELSIF p_banda IN ('A', 'B') THEN
        SELECT string_agg(d.sigla, ',' ORDER BY d.prioridade, d.sigla) INTO v_lista
          FROM kolva_pec.registro_abate_conformidade c
          JOIN kolva_pec.destino_abate d ON d.id_destino_abate = c.id_destino_abate
         WHERE c.id_registro_abate = p_id_registro_abate
           AND c.banda = p_banda;
    END IF;
    RETURN v_lista;
END
$$;

-- Destinations the whole carcass (both sides) qualifies for.
CREATE FUNCTION kolva_pec.pkg_destino_abate_concatena_destino(p_id_registro_abate integer)
    RETURNS varchar
    LANGUAGE sql STABLE
AS $$
    SELECT kolva_pec.pkg_destino_abate_concatena_destino_camara(p_id_registro_abate, 'AB')
$$;

-- Anomaly codes at a control point ---------------------------------------------------------
-- Side 'A' or 'B': findings of that side and of the whole carcass ('AB'); side 'AB': all
-- findings. Each code once, ascending. The two numeric arguments are accepted for the
-- server contract (callers pass 0, 0) and select nothing further.
CREATE FUNCTION kolva_pec.pkg_historico_anomalia_concatena_anomalias_ponto_ctrl(
        p_id_registro_abate integer, p_ponto_controle varchar,
        p_reservado_1 numeric, p_reservado_2 numeric, p_banda varchar) RETURNS varchar
    LANGUAGE sql STABLE
AS $$
    SELECT string_agg(x.codigo::text, ',' ORDER BY x.codigo)
      FROM (SELECT DISTINCT h.codigo_motivo_desclassificacao AS codigo
              FROM kolva_pec.historico_anomalia h
             WHERE h.id_registro_abate = p_id_registro_abate
               AND h.ponto_controle = p_ponto_controle
               AND h.codigo_motivo_desclassificacao IS NOT NULL
               AND (p_banda = 'AB'
                    OR (p_banda IN ('A', 'B') AND h.banda IN (p_banda, 'AB')))) x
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
